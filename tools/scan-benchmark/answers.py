"""Canned answers of a mid-sized account for the calls the benchmarked scan steps make,
keyed by (signing service, operation)."""

import json


def ec2(op, members):
    return f'<{op}Response xmlns="http://ec2.amazonaws.com/doc/2016-11-15/"><requestId>r</requestId>{members}</{op}Response>'


def query(op, members):
    return f"<{op}Response><{op}Result>{members}</{op}Result><ResponseMetadata><RequestId>r</RequestId></ResponseMetadata></{op}Response>"


def tags(name):
    return f"<tagSet><item><key>Name</key><value>{name}</value></item><item><key>team</key><value>core</value></item></tagSet>"


def items(tag, rows):
    return f"<{tag}>" + "".join(f"<item>{r}</item>" for r in rows) + f"</{tag}>"


def members(tag, rows, element="member"):
    return f"<{tag}>" + "".join(f"<{element}>{r}</{element}>" for r in rows) + f"</{tag}>"


VPCS = [f"<vpcId>vpc-{i:04x}</vpcId><cidrBlock>10.{i}.0.0/16</cidrBlock><state>available</state><isDefault>false</isDefault><ownerId>123456789012</ownerId>{tags(f'vpc-{i}')}" for i in range(5)]
SUBNETS = [f"<subnetId>subnet-{i:04x}</subnetId><vpcId>vpc-{i % 5:04x}</vpcId><cidrBlock>10.{i % 5}.{i}.0/24</cidrBlock><availabilityZone>us-east-1a</availabilityZone><availabilityZoneId>use1-az1</availabilityZoneId><mapPublicIpOnLaunch>{'true' if i % 2 else 'false'}</mapPublicIpOnLaunch><state>available</state><availableIpAddressCount>250</availableIpAddressCount>{tags(f'subnet-{i}')}" for i in range(20)]
INSTANCES = [
    "<reservationId>r-%d</reservationId><instancesSet>%s</instancesSet>" % (r, "".join(
        f"<item><instanceId>i-{r:02d}{i:02d}</instanceId><instanceType>t3.micro</instanceType><instanceState><code>16</code><name>running</name></instanceState><privateIpAddress>10.0.{r}.{i}</privateIpAddress><ipAddress>203.0.113.{i}</ipAddress><platformDetails>Linux/UNIX</platformDetails><placement><availabilityZone>us-east-1a</availabilityZone></placement><launchTime>2024-07-01T08:05:03.000Z</launchTime><architecture>x86_64</architecture><subnetId>subnet-{(r * 5 + i) % 20:04x}</subnetId><groupSet><item><groupId>sg-{i:04x}</groupId><groupName>g</groupName></item></groupSet>{tags(f'web-{r}-{i}')}</item>"
        for i in range(5)))
    for r in range(10)]
RULES = "<ipPermissions>" + "".join(f"<item><ipProtocol>tcp</ipProtocol><fromPort>{p}</fromPort><toPort>{p}</toPort><ipRanges><item><cidrIp>10.0.0.0/8</cidrIp></item></ipRanges><ipv6Ranges><item><cidrIpv6>::/0</cidrIpv6></item></ipv6Ranges><groups/></item>" for p in (22, 80, 443)) + "</ipPermissions>"
GROUPS = [f"<groupId>sg-{i:04x}</groupId><groupName>group-{i}</groupName><groupDescription>tier {i}</groupDescription><vpcId>vpc-{i % 5:04x}</vpcId>{RULES}" for i in range(20)]
IGWS = [f"<internetGatewayId>igw-{i:04x}</internetGatewayId><attachmentSet><item><vpcId>vpc-{i:04x}</vpcId><state>available</state></item></attachmentSet>{tags(f'igw-{i}')}" for i in range(5)]
NATS = [f"<natGatewayId>nat-{i:04x}</natGatewayId><vpcId>vpc-{i:04x}</vpcId><subnetId>subnet-{i:04x}</subnetId><state>available</state><connectivityType>public</connectivityType><natGatewayAddressSet><item><publicIp>198.51.100.{i}</publicIp></item></natGatewayAddressSet>" for i in range(5)]
ROUTES = [f"<routeTableId>rtb-{i:04x}</routeTableId><vpcId>vpc-{i % 5:04x}</vpcId><associationSet><item><subnetId>subnet-{i:04x}</subnetId></item><item><subnetId>subnet-{i + 10:04x}</subnetId></item></associationSet><routeSet><item><destinationCidrBlock>10.0.0.0/16</destinationCidrBlock><gatewayId>local</gatewayId></item><item><destinationCidrBlock>0.0.0.0/0</destinationCidrBlock><gatewayId>igw-{i % 5:04x}</gatewayId></item><item><destinationCidrBlock>10.9.0.0/16</destinationCidrBlock><natGatewayId>nat-{i % 5:04x}</natGatewayId></item><item><destinationCidrBlock>10.8.0.0/16</destinationCidrBlock><transitGatewayId>tgw-1</transitGatewayId></item></routeSet>{tags(f'rt-{i}')}" for i in range(10)]

BUCKETS = "<ListAllMyBucketsResult><Buckets>" + "".join(f"<Bucket><Name>bucket-{i}</Name><CreationDate>2024-07-01T08:05:03.000Z</CreationDate></Bucket>" for i in range(30)) + "</Buckets></ListAllMyBucketsResult>"
DBS = [f"<DBInstanceIdentifier>db-{i}</DBInstanceIdentifier><DbiResourceId>db-RES{i}</DbiResourceId><Engine>postgres</Engine><EngineVersion>16.1</EngineVersion><DBInstanceClass>db.t3.micro</DBInstanceClass><DBInstanceStatus>available</DBInstanceStatus><MultiAZ>false</MultiAZ><StorageType>gp3</StorageType><AllocatedStorage>20</AllocatedStorage><Endpoint><Address>db-{i}.example</Address><Port>5432</Port></Endpoint><AvailabilityZone>us-east-1a</AvailabilityZone><StorageEncrypted>true</StorageEncrypted><DBSubnetGroup><VpcId>vpc-0000</VpcId></DBSubnetGroup><VpcSecurityGroups><VpcSecurityGroupMembership><VpcSecurityGroupId>sg-0001</VpcSecurityGroupId></VpcSecurityGroupMembership></VpcSecurityGroups>" for i in range(5)]
LBS = [f"<LoadBalancerArn>arn:aws:elasticloadbalancing:us-east-1:123456789012:loadbalancer/app/lb-{i}/1</LoadBalancerArn><LoadBalancerName>lb-{i}</LoadBalancerName><Type>application</Type><Scheme>internet-facing</Scheme><DNSName>lb-{i}.example</DNSName><State><Code>active</Code></State><CreatedTime>2024-07-01T08:05:03.000Z</CreatedTime><VpcId>vpc-0000</VpcId><AvailabilityZones><member><ZoneName>us-east-1a</ZoneName></member><member><ZoneName>us-east-1b</ZoneName></member></AvailabilityZones><SecurityGroups><member>sg-0000</member></SecurityGroups>" for i in range(5)]
TGS = [f"<TargetGroupArn>arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/tg-{i}/1</TargetGroupArn><TargetGroupName>tg-{i}</TargetGroupName><Protocol>HTTP</Protocol><Port>80</Port><TargetType>instance</TargetType><HealthCheckPath>/health</HealthCheckPath><HealthCheckProtocol>HTTP</HealthCheckProtocol><VpcId>vpc-0000</VpcId><LoadBalancerArns><member>arn:aws:elasticloadbalancing:us-east-1:123456789012:loadbalancer/app/lb-{i % 5}/1</member></LoadBalancerArns>" for i in range(10)]
CACHES = [f"<CacheClusterId>cache-{i}</CacheClusterId><ARN>arn:cache:{i}</ARN><Engine>redis</Engine><EngineVersion>7.1</EngineVersion><CacheNodeType>cache.t3.micro</CacheNodeType><NumCacheNodes>1</NumCacheNodes><CacheClusterStatus>available</CacheClusterStatus>" for i in range(5)]
WAREHOUSES = [f"<ClusterIdentifier>wh-{i}</ClusterIdentifier><NodeType>ra3.xlplus</NodeType><NumberOfNodes>2</NumberOfNodes><ClusterStatus>available</ClusterStatus><DBName>dev</DBName><MasterUsername>admin</MasterUsername><VpcId>vpc-0000</VpcId>" for i in range(3)]
CLUSTERS = [f"<DBClusterIdentifier>cl-{i}</DBClusterIdentifier><DBClusterArn>arn:cluster:{i}</DBClusterArn><Engine>{'docdb' if i % 2 else 'neptune'}</Engine><EngineVersion>1.0</EngineVersion><Status>available</Status><Endpoint>cl-{i}.example</Endpoint>" for i in range(6)]

FUNCTIONS = json.dumps({"Functions": [
    {"FunctionName": f"fn-{i}", "FunctionArn": f"arn:aws:lambda:us-east-1:123456789012:function:fn-{i}",
     "Runtime": "python3.12", "Handler": "app.handler", "MemorySize": 256, "Timeout": 30,
     "LastModified": "2024-07-01T08:05:03.000+0000", "CodeSize": 4096, "Description": "worker",
     "VpcConfig": {"SubnetIds": ["subnet-0001"], "SecurityGroupIds": ["sg-0001"], "VpcId": "vpc-0000"},
     "Environment": {"Variables": {"STAGE": "prod"}}}
    for i in range(20)]})
APIS = json.dumps({"item": [
    {"id": f"api{i}", "name": f"api-{i}", "description": "REST", "createdDate": 1719821103,
     "endpointConfiguration": {"types": ["REGIONAL"]}} for i in range(10)]})
TABLES = [f"table-{i}" for i in range(10)]


def describe_table(name):
    return json.dumps({"Table": {"TableName": name, "TableArn": f"arn:aws:dynamodb:us-east-1:123456789012:table/{name}",
                                 "TableStatus": "ACTIVE", "ItemCount": 100, "TableSizeBytes": 4096,
                                 "BillingModeSummary": {"BillingMode": "PAY_PER_REQUEST"}}})


ANSWERS = {
    ("ec2", "DescribeVpcs"): ec2("DescribeVpcs", items("vpcSet", VPCS)),
    ("ec2", "DescribeSubnets"): ec2("DescribeSubnets", items("subnetSet", SUBNETS)),
    ("ec2", "DescribeInstances"): ec2("DescribeInstances", items("reservationSet", INSTANCES)),
    ("ec2", "DescribeSecurityGroups"): ec2("DescribeSecurityGroups", items("securityGroupInfo", GROUPS)),
    ("ec2", "DescribeInternetGateways"): ec2("DescribeInternetGateways", items("internetGatewaySet", IGWS)),
    ("ec2", "DescribeNatGateways"): ec2("DescribeNatGateways", items("natGatewaySet", NATS)),
    ("ec2", "DescribeRouteTables"): ec2("DescribeRouteTables", items("routeTableSet", ROUTES)),
    ("s3", "ListBuckets"): BUCKETS,
    ("rds", "DescribeDBInstances"): query("DescribeDBInstances", members("DBInstances", DBS, "DBInstance")),
    ("rds", "DescribeDBClusters"): query("DescribeDBClusters", members("DBClusters", CLUSTERS, "DBCluster")),
    ("elasticloadbalancing", "DescribeLoadBalancers"): query("DescribeLoadBalancers", members("LoadBalancers", LBS)),
    ("elasticloadbalancing", "DescribeTargetGroups"): query("DescribeTargetGroups", members("TargetGroups", TGS)),
    ("elasticache", "DescribeCacheClusters"): query("DescribeCacheClusters", members("CacheClusters", CACHES, "CacheCluster")),
    ("redshift", "DescribeClusters"): query("DescribeClusters", members("Clusters", WAREHOUSES, "Cluster")),
    ("lambda", "ListFunctions"): FUNCTIONS,
    ("apigateway", "GetRestApis"): APIS,
    ("dynamodb", "ListTables"): json.dumps({"TableNames": TABLES}),
}
