#include "Services/ScannerTestSupport.h"

#include "Services/Scanners/DocDBScanner.h"
#include "Services/Scanners/DynamoDBScanner.h"
#include "Services/Scanners/ElastiCacheScanner.h"
#include "Services/Scanners/NeptuneScanner.h"
#include "Services/Scanners/RDSScanner.h"
#include "Services/Scanners/RedshiftScanner.h"
#include "Services/Scanners/S3Scanner.h"

#include <gtest/gtest.h>

namespace {

using Properties = std::map<std::string, std::string>;
using StorageScanners = ScannerTest;

std::vector<std::string> idsOf(const std::vector<AWSResource> &resources)
{
    std::vector<std::string> ids;
    for (const auto &r : resources)
        ids.push_back(r.id);
    return ids;
}

TEST_F(StorageScanners, BucketsOfEveryRegionAndTheirContinuation)
{
    xmlAnswer("<ListAllMyBucketsResult><Buckets>"
              "<Bucket><Name>assets</Name><CreationDate>2024-07-01T08:05:03.000Z</CreationDate>"
              "<BucketRegion>eu-west-1</BucketRegion></Bucket>"
              "<Bucket><CreationDate>2024-07-01T08:05:03.000Z</CreationDate></Bucket>"
              "<Bucket><Name>logs</Name></Bucket>"
              "</Buckets><ContinuationToken>c2</ContinuationToken></ListAllMyBucketsResult>");
    xmlAnswer("<ListAllMyBucketsResult><Buckets><Bucket><Name>more</Name></Bucket></Buckets>"
              "</ListAllMyBucketsResult>");
    const auto buckets = S3Scanner {factory.makeS3Client()}.scanBuckets();

    EXPECT_EQ(idsOf(buckets), (std::vector<std::string> {"s3-assets", "s3-logs", "s3-more"}));
    EXPECT_EQ(buckets[0].name, "assets");
    EXPECT_EQ(buckets[0].properties, (Properties {{"creationDate", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_TRUE(buckets[1].properties.empty());
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // No region or prefix is asked for: the largest page on every request (without it the
    // service sends no token), and the token of the answer before.
    EXPECT_EQ(sent[0].query, "max-buckets=10000");
    EXPECT_EQ(sent[1].query, "max-buckets=10000&continuation-token=c2");
}

TEST_F(StorageScanners, DatabaseInstances)
{
    queryAnswer("DescribeDBInstances",
        "<DBInstances><DBInstance><DBInstanceIdentifier>orders</DBInstanceIdentifier>"
        "<DbiResourceId>db-ABC</DbiResourceId><Engine>postgres</Engine>"
        "<EngineVersion>16.1</EngineVersion><DBInstanceClass>db.t3.micro</DBInstanceClass>"
        "<DBInstanceStatus>available</DBInstanceStatus><MultiAZ>false</MultiAZ>"
        "<StorageType>gp3</StorageType><AllocatedStorage>20</AllocatedStorage>"
        "<Endpoint><Address>orders.example</Address><Port>5432</Port></Endpoint>"
        "<AvailabilityZone>us-east-1a</AvailabilityZone><StorageEncrypted>true</StorageEncrypted>"
        "<DBSubnetGroup><VpcId>vpc-1</VpcId></DBSubnetGroup><VpcSecurityGroups>"
        "<VpcSecurityGroupMembership><VpcSecurityGroupId>sg-1</VpcSecurityGroupId>"
        "</VpcSecurityGroupMembership><VpcSecurityGroupMembership><Status>active</Status>"
        "</VpcSecurityGroupMembership><VpcSecurityGroupMembership>"
        "<VpcSecurityGroupId>sg-2</VpcSecurityGroupId></VpcSecurityGroupMembership>"
        "</VpcSecurityGroups></DBInstance>"
        "<DBInstance><DbiResourceId>db-skipped</DbiResourceId></DBInstance>"
        "</DBInstances><Marker>m2</Marker>");
    queryAnswer("DescribeDBInstances",
        "<DBInstances><DBInstance><DBInstanceIdentifier>plain</DBInstanceIdentifier>"
        "<Endpoint><Address>plain.example</Address></Endpoint>"
        "<StorageEncrypted>false</StorageEncrypted><DBSubnetGroup/></DBInstance>"
        "</DBInstances>");
    const auto databases = RDSScanner {factory.makeRDSClient()}.scanDBInstances();

    ASSERT_EQ(idsOf(databases), (std::vector<std::string> {"db-ABC", "rds-plain"}));
    EXPECT_EQ(databases[0].parentID, "vpc-1");
    EXPECT_EQ(databases[0].associatedIDs, (std::vector<std::string> {"sg-1", "sg-2"}));
    EXPECT_EQ(databases[0].properties,
        (Properties {{"engine", "postgres"}, {"engineVersion", "16.1"},
            {"instanceClass", "db.t3.micro"}, {"status", "available"}, {"multiAZ", "false"},
            {"storageType", "gp3"}, {"allocatedStorageGB", "20"}, {"endpoint", "orders.example"},
            {"port", "5432"}, {"availabilityZone", "us-east-1a"}, {"storageEncrypted", "true"}}));
    EXPECT_FALSE(databases[1].parentID);
    EXPECT_EQ(databases[1].properties,
        (Properties {{"endpoint", "plain.example"}, {"storageEncrypted", "false"}}));
    EXPECT_NE(requests().at(1).body.find("Marker=m2"), std::string::npos);
}

TEST_F(StorageScanners, TablesAreDescribedOneByOne)
{
    jsonAnswer(R"({"TableNames": ["orders", "secret", "gone"], "LastEvaluatedTableName": "gone"})");
    jsonAnswer(R"({"Table": {"TableName": "orders-described", "TableArn": "arn:table/orders",
                  "TableStatus": "ACTIVE", "ItemCount": 7, "TableSizeBytes": 1024,
                  "BillingModeSummary": {"BillingMode": "PAY_PER_REQUEST"}}})");
    server.enqueue({.status = 400,
        .body = R"({"__type": "com.amazonaws.dynamodb.v20120810#AccessDeniedException",
                               "message": "denied"})"});
    jsonAnswer(R"({})");
    // A page without names that still carries a token leads to one more listing.
    jsonAnswer(R"({"TableNames": [], "LastEvaluatedTableName": "gone-2"})");
    jsonAnswer(R"({"TableNames": ["last"]})");
    jsonAnswer(R"({"Table": {"TableStatus": "CREATING"}})");
    const ScanOutput listed = DynamoDBScanner {factory.makeDynamoDBClient()}.scanTables();
    const auto &tables = listed.resources;
    EXPECT_EQ(listed.leftOut,
        "1 of 4 tables could not be described: AccessDeniedException: denied (HTTP 400)");

    ASSERT_EQ(idsOf(tables), (std::vector<std::string> {"arn:table/orders", "dynamodb-last"}));
    EXPECT_EQ(tables[0].name, "orders");
    EXPECT_EQ(tables[0].properties,
        (Properties {{"tableName", "orders-described"}, {"status", "ACTIVE"}, {"itemCount", "7"},
            {"tableSizeBytes", "1024"}, {"billingMode", "PAY_PER_REQUEST"}}));
    EXPECT_EQ(tables[1].properties, (Properties {{"status", "CREATING"}}));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_NE(sent[1].body.find(R"("TableName":"orders")"), std::string::npos);
    EXPECT_NE(sent[4].body.find(R"("ExclusiveStartTableName":"gone")"), std::string::npos);
    EXPECT_NE(sent[5].body.find(R"("ExclusiveStartTableName":"gone-2")"), std::string::npos);
}

TEST_F(StorageScanners, ClusterListingsKeepTheirOwnEngine)
{
    const std::string listing
        = "<DBClusters>"
          "<DBCluster><DBClusterIdentifier>docs</DBClusterIdentifier><Engine>docdb</Engine>"
          "<DBClusterArn>arn:cluster:docs</DBClusterArn><EngineVersion>5.0</EngineVersion>"
          "<Status>available</Status><Endpoint>docs.example</Endpoint></DBCluster>"
          "<DBCluster><DBClusterIdentifier>graph</DBClusterIdentifier><Engine>neptune</Engine>"
          "</DBCluster>"
          "<DBCluster><DBClusterIdentifier>reports</DBClusterIdentifier><Engine>aurora-mysql</"
          "Engine>"
          "<DBClusterArn>arn:cluster:reports</DBClusterArn></DBCluster>"
          "<DBCluster><DBClusterIdentifier>loud</DBClusterIdentifier><Engine>DocDB</Engine>"
          "</DBCluster>"
          "<DBCluster><DBClusterIdentifier>bare</DBClusterIdentifier></DBCluster>"
          "<DBCluster><Engine>docdb</Engine></DBCluster>"
          "</DBClusters>";
    queryAnswer("DescribeDBClusters", listing);
    const auto documents = DocDBScanner {factory.makeDocDBClient()}.scanClusters();
    ASSERT_EQ(idsOf(documents), std::vector<std::string> {"arn:cluster:docs"});
    EXPECT_EQ(documents[0].serviceType, AWSServiceType::documentDB);
    EXPECT_EQ(documents[0].properties,
        (Properties {{"engine", "docdb"}, {"engineVersion", "5.0"}, {"status", "available"},
            {"endpoint", "docs.example"}}));

    // The same listing read for Neptune: the other engines' clusters would otherwise take
    // the DocumentDB records' ids.
    queryAnswer("DescribeDBClusters", listing);
    const auto graphs = NeptuneScanner {factory.makeNeptuneClient()}.scanClusters();
    ASSERT_EQ(idsOf(graphs), std::vector<std::string> {"neptune-graph"});
    EXPECT_EQ(graphs[0].serviceType, AWSServiceType::neptune);
}

TEST_F(StorageScanners, CacheAndWarehouseClusters)
{
    queryAnswer("DescribeCacheClusters",
        "<CacheClusters><CacheCluster><CacheClusterId>sessions</CacheClusterId>"
        "<ARN>arn:cache:sessions</ARN><Engine>redis</Engine><EngineVersion>7.1</EngineVersion>"
        "<CacheNodeType>cache.t3.micro</CacheNodeType><NumCacheNodes>2</NumCacheNodes>"
        "<CacheClusterStatus>available</CacheClusterStatus></CacheCluster>"
        "<CacheCluster><CacheClusterId>bare</CacheClusterId></CacheCluster>"
        "</CacheClusters>");
    const auto caches = ElastiCacheScanner {factory.makeElastiCacheClient()}.scanClusters();
    ASSERT_EQ(idsOf(caches), (std::vector<std::string> {"arn:cache:sessions", "elasticache-bare"}));
    EXPECT_EQ(caches[0].properties,
        (Properties {{"engine", "redis"}, {"engineVersion", "7.1"},
            {"cacheNodeType", "cache.t3.micro"}, {"numCacheNodes", "2"},
            {"cacheClusterStatus", "available"}}));

    queryAnswer("DescribeClusters",
        "<Clusters><Cluster><ClusterIdentifier>warehouse</ClusterIdentifier>"
        "<NodeType>ra3.xlplus</NodeType><NumberOfNodes>2</NumberOfNodes>"
        "<ClusterStatus>available</ClusterStatus><DBName>dev</DBName>"
        "<MasterUsername>admin</MasterUsername><VpcId>vpc-1</VpcId>"
        "<ClusterNamespaceArn>arn:ns</ClusterNamespaceArn>"
        "<VpcSecurityGroups><VpcSecurityGroup><VpcSecurityGroupId>sg-1</VpcSecurityGroupId>"
        "</VpcSecurityGroup></VpcSecurityGroups></Cluster>"
        "<Cluster><ClusterIdentifier>loose</ClusterIdentifier></Cluster></Clusters>"
        "<Marker>m2</Marker>");
    accessDenied();
    EXPECT_THROW(RedshiftScanner {factory.makeRedshiftClient()}.scanClusters(), std::exception);

    queryAnswer("DescribeClusters",
        "<Clusters><Cluster><ClusterIdentifier>warehouse</ClusterIdentifier>"
        "<VpcId>vpc-1</VpcId><NumberOfNodes>2</NumberOfNodes><VpcSecurityGroups>"
        "<VpcSecurityGroup><VpcSecurityGroupId>sg-1</VpcSecurityGroupId>"
        "</VpcSecurityGroup></VpcSecurityGroups></Cluster>"
        "<Cluster><ClusterIdentifier>loose</ClusterIdentifier></Cluster></Clusters>");
    const auto warehouses = RedshiftScanner {factory.makeRedshiftClient()}.scanClusters();
    ASSERT_EQ(
        idsOf(warehouses), (std::vector<std::string> {"redshift-warehouse", "redshift-loose"}));
    EXPECT_EQ(warehouses[0].parentID, "vpc-1");
    EXPECT_TRUE(warehouses[0].associatedIDs.empty());
    EXPECT_EQ(warehouses[0].properties, (Properties {{"numberOfNodes", "2"}}));
    EXPECT_FALSE(warehouses[1].parentID);
}

} // namespace
