/*
 * Runs one infrastructure scan against an emulated AWS account and checks the resulting graph from
 * many sides. The suite setup starts the emulator, points the scanner at its endpoint, waits for
 * the scan and keeps the graph, the counts and the skipped steps in static members. The tests then
 * only read that shared state, so they can run in any order. Expected ids come from the script
 * that built the account, looked up by role, while names, address ranges and formatted properties
 * are spelled out here and have to match what the script creates.
 */
#include "Services/MotoAccount.h"
#include "support/TestEnvironment.h"

#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Properties = std::map<std::string, std::string>;

// Building the account and scanning it is slow, so both happen once per suite and the results live
// in static members. A test that changed them would affect the ones after it.
class MotoAccountScan : public ::testing::Test
{
protected:
    // On failure this leaves graph null and doesn't report anything itself; SetUp then turns the
    // stored reason into the outcome of each test.
    static void SetUpTestSuite()
    {
        account = new MotoAccount();
        if (!account->ready())
            return;
        // Must be set before the scanner is created and run, so that its requests go to the
        // emulator instead of the public AWS endpoints.
        qputenv("AWS_ENDPOINT_URL", QByteArray::fromStdString(account->endpoint()));
        InfrastructureScanner scanner;
        auto future = scanner.scan({"AKIDSCANTEST", "scan-test-secret", account->region(), {}});
        QElapsedTimer timer;
        timer.start();
        // Blocking on the future would leave events queued for this thread undelivered, so the
        // wait keeps processing them, in slices of at most 10 ms, for up to two minutes.
        while (!future.isFinished() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One more pass delivers what was queued while the scan was finishing.
        QCoreApplication::processEvents();
        try {
            // result() rethrows an exception that ended the scan. Its text is kept for SetUp to
            // show, and graph stays null.
            graph = new InfrastructureGraph(future.result());
        } catch (const std::exception &e) {
            scanError = e.what();
        }
        // Copied out now because the scanner is local and is gone when this function returns.
        counts = scanner.discoveredCounts();
        skipped = scanner.skippedSteps();
    }

    // Deleting the account closes the script's input and ends its process. The pointers are reset
    // so that a repeated run of the suite doesn't start with dangling ones; deleting a null graph
    // after a failed scan does nothing.
    static void TearDownTestSuite()
    {
        delete graph;
        graph = nullptr;
        delete account;
        account = nullptr;
    }

    // The account is checked first, so an emulator that didn't start is reported with its own
    // reason and not as a missing graph. A fatal failure here keeps the test body from running,
    // which is why the tests can use graph without checking it.
    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(account->ready(), account->failure());
        ASSERT_NE(graph, nullptr) << scanError;
    }

    // Throws for an unknown id, which GoogleTest reports as a failure of that one test, with the
    // id in the message. The reference points into the shared graph and is valid until the suite
    // is torn down.
    static const AWSResource &record(const std::string &id)
    {
        const AWSResource *found = graph->resources.find(id);
        if (found == nullptr)
            throw std::runtime_error("not in the graph: " + id);
        return *found;
    }

    // Returns a set so that it compares with listedSet regardless of the order in which the scan
    // or the account listed things.
    static std::set<std::string> idsOf(AWSServiceType type)
    {
        std::set<std::string> ids;
        for (const auto &[key, resource] : graph->resources)
            if (resource.serviceType == type)
                ids.insert(resource.id);
        return ids;
    }

    static std::set<std::string> listedSet(const std::string &key)
    {
        const auto list = account->listed(key).get<std::vector<std::string>>();
        return {list.begin(), list.end()};
    }

    // Direction counts: from, to and the relationship must all match, so an edge stored the other
    // way round isn't found.
    static bool hasEdge(
        const std::string &from, const std::string &to, EdgeRelationship relationship)
    {
        return std::find(
                   graph->edges.begin(), graph->edges.end(), GraphEdge {from, to, relationship})
            != graph->edges.end();
    }

    // Translates a role from the script, such as "vpcA", into the id that the emulator assigned,
    // which these tests can't know in advance.
    static std::string id(const std::string &role) { return account->id(role); }

    static inline MotoAccount *account = nullptr;
    static inline InfrastructureGraph *graph = nullptr;
    static inline std::string scanError;
    static inline std::map<AWSServiceType, int> counts;
    static inline std::vector<SkippedScanStep> skipped;
};

// regex_match needs the whole string to fit, so fractional seconds, a "Z" suffix or an offset
// other than +0000 fail.
const std::regex dateForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000)");

TEST_F(MotoAccountScan, FindsEveryNetworkResourceThatTheAccountLists)
{
    EXPECT_EQ(idsOf(AWSServiceType::vpc), listedSet("vpcs"));
    EXPECT_EQ(idsOf(AWSServiceType::subnet), listedSet("subnets"));
    EXPECT_EQ(idsOf(AWSServiceType::ec2), listedSet("instances"));
    EXPECT_EQ(idsOf(AWSServiceType::securityGroup), listedSet("securityGroups"));
    EXPECT_EQ(idsOf(AWSServiceType::internetGateway), listedSet("internetGateways"));
    EXPECT_EQ(idsOf(AWSServiceType::natGateway), listedSet("natGateways"));
    EXPECT_EQ(idsOf(AWSServiceType::routeTable), listedSet("routeTables"));
    // Fixed numbers guard the comparisons above: if the account had come out empty, two empty sets
    // would still be equal.
    EXPECT_EQ(counts.at(AWSServiceType::vpc), 3);
    EXPECT_EQ(counts.at(AWSServiceType::ec2), 4);
    // A skipped step would mean that part of the account was never looked at.
    EXPECT_TRUE(skipped.empty());
}

TEST_F(MotoAccountScan, VPCsAndSubnetsCarryTheirNamesAndPlaces)
{
    const AWSResource &prod = record(id("vpcA"));
    EXPECT_EQ(prod.name, "prod");
    EXPECT_EQ(prod.properties.at("cidrBlock"), "10.0.0.0/16");
    EXPECT_EQ(prod.properties.at("state"), "available");
    EXPECT_EQ(prod.properties.at("isDefault"), "false");
    EXPECT_EQ(prod.properties.at("ownerId"), "123456789012");
    EXPECT_EQ(prod.properties.at("instanceTenancy"), "default");
    EXPECT_FALSE(prod.parentID);

    // Adds one for each VPC marked as default; exactly one of the three may be.
    int defaults = 0;
    for (const auto &vpc : graph->vpcs())
        defaults += vpc.properties.at("isDefault") == "true";
    EXPECT_EQ(defaults, 1);

    // A subnet's parent is its VPC, and the same link must also appear as a "contains" edge from
    // the VPC to the subnet.
    const AWSResource &publicSubnet = record(id("publicA1"));
    EXPECT_EQ(publicSubnet.name, "prod-public-a");
    EXPECT_EQ(publicSubnet.parentID, id("vpcA"));
    EXPECT_EQ(publicSubnet.properties.at("mapPublicIpOnLaunch"), "true");
    EXPECT_EQ(publicSubnet.properties.at("availabilityZone"), "us-east-1a");
    EXPECT_EQ(publicSubnet.properties.at("cidrBlock"), "10.0.1.0/24");
    // Only its presence is checked, since the number depends on how many addresses are in use.
    EXPECT_TRUE(publicSubnet.properties.contains("availableIpAddressCount"));
    EXPECT_EQ(record(id("privateA1")).properties.at("mapPublicIpOnLaunch"), "false");
    EXPECT_EQ(record(id("privateB")).parentID, id("vpcB"));
    EXPECT_TRUE(hasEdge(id("vpcA"), id("publicA1"), EdgeRelationship::contains));
}

TEST_F(MotoAccountScan, InstancesSitInTheirSubnetsWithTheirGroups)
{
    const AWSResource &web = record(id("web1"));
    EXPECT_EQ(web.name, "web-1");
    // An instance hangs below its subnet, not its VPC; security groups are associations, not
    // parents.
    EXPECT_EQ(web.parentID, id("publicA1"));
    EXPECT_EQ(web.associatedIDs, std::vector<std::string> {id("webSG")});
    EXPECT_EQ(web.properties.at("instanceType"), "t3.micro");
    EXPECT_EQ(web.properties.at("imageId"), account->listed("image"));
    EXPECT_EQ(web.properties.at("state"), "running");
    EXPECT_EQ(web.properties.at("privateIpAddress"), account->listed("web1PrivateIp"));
    EXPECT_EQ(web.properties.at("availabilityZone"), "us-east-1a");
    EXPECT_TRUE(std::regex_match(web.properties.at("launchTime"), dateForm));
    // These are vectors, so the order of the groups is part of the expectation.
    EXPECT_EQ(
        record(id("web2")).associatedIDs, (std::vector<std::string> {id("webSG"), id("appSG")}));
    EXPECT_EQ(record(id("app1")).properties.at("instanceType"), "m5.large");
    // The two edges run in different directions: "contains" goes from the parent to the instance,
    // "associates" from the instance to its group.
    EXPECT_TRUE(hasEdge(id("publicA1"), id("web1"), EdgeRelationship::contains));
    EXPECT_TRUE(hasEdge(id("web1"), id("webSG"), EdgeRelationship::associates));
}

TEST_F(MotoAccountScan, SecurityGroupRulesNameEverySource)
{
    const AWSResource &web = record(id("webSG"));
    EXPECT_EQ(web.name, "web");
    EXPECT_EQ(web.parentID, id("vpcA"));
    // Compares the whole map, so an additional property fails too. Each rule reads
    // protocol:from-to and then its sources, joined by commas without spaces; rules are separated
    // by "; ". The port 443 rule thus carries two IPv4 ranges, and the port 80 rule an IPv6 one.
    EXPECT_EQ(web.properties,
        (Properties {{"description", "web tier"}, {"groupName", "web"},
            {"inboundRules", "tcp:443-443 from 0.0.0.0/0,198.51.100.0/24; tcp:80-80 from ::/0"}}));
    // When the source is another security group, its id takes the place of an address range.
    EXPECT_EQ(
        record(id("appSG")).properties.at("inboundRules"), "tcp:8080-8080 from " + id("webSG"));
}

TEST_F(MotoAccountScan, GatewaysAndRouteTablesLinkUp)
{
    const AWSResource &igw = record(id("igwA"));
    EXPECT_EQ(igw.name, "prod-igw");
    EXPECT_EQ(igw.parentID, id("vpcA"));
    EXPECT_EQ(igw.properties.at("state"), "available");
    // A gateway without an attachment has no parent and no properties at all, not even a state.
    const AWSResource &detached = record(id("igwDetached"));
    EXPECT_FALSE(detached.parentID);
    EXPECT_TRUE(detached.properties.empty());

    const AWSResource &nat = record(id("natA"));
    // Unlike an instance, a NAT gateway is placed directly under the VPC; its subnet is kept only
    // as a property.
    EXPECT_EQ(nat.parentID, id("vpcA"));
    EXPECT_EQ(nat.properties.at("subnetId"), id("publicA1"));
    EXPECT_EQ(nat.properties.at("publicIps"), id("natPublicIp"));
    EXPECT_TRUE(nat.associatedIDs.empty());

    const AWSResource &publicRoutes = record(id("routePublic"));
    EXPECT_EQ(publicRoutes.name, "prod-public-rt");
    EXPECT_EQ(publicRoutes.parentID, id("vpcA"));
    // Each route reads destination -> target, and IPv4 and IPv6 destinations share one list. The
    // target may be "local", an internet gateway or an egress-only gateway.
    EXPECT_EQ(publicRoutes.properties.at("routes"),
        "10.0.0.0/16 -> local; 0.0.0.0/0 -> " + id("igwA") + "; ::/0 -> "
            + id("egressOnlyGateway"));
    EXPECT_EQ(
        publicRoutes.properties.at("subnetAssociations"), id("publicA1") + ", " + id("publicA2"));
    // Associated subnets come first, then the internet gateway. The egress-only gateway shows up
    // in the route text but not here.
    EXPECT_EQ(publicRoutes.associatedIDs,
        (std::vector<std::string> {id("publicA1"), id("publicA2"), id("igwA")}));

    const AWSResource &privateRoutes = record(id("routePrivate"));
    EXPECT_EQ(privateRoutes.properties.at("routes"),
        "10.0.0.0/16 -> local; 0.0.0.0/0 -> " + id("natA") + "; 10.9.0.0/16 -> "
            + id("transitGateway"));
    // Likewise, the NAT gateway is linked while the transit gateway stays in the text only.
    EXPECT_EQ(privateRoutes.associatedIDs,
        (std::vector<std::string> {id("privateA1"), id("privateA2"), id("natA")}));

    // A linked gateway gets two edges from the route table, "routes" and "associates". An
    // associated subnet must not get a "routes" edge, because no traffic is sent to it as a
    // target.
    EXPECT_TRUE(hasEdge(id("routePublic"), id("igwA"), EdgeRelationship::routes));
    EXPECT_TRUE(hasEdge(id("routePublic"), id("igwA"), EdgeRelationship::associates));
    EXPECT_TRUE(hasEdge(id("routePrivate"), id("natA"), EdgeRelationship::routes));
    EXPECT_FALSE(hasEdge(id("routePublic"), id("publicA1"), EdgeRelationship::routes));
}

TEST_F(MotoAccountScan, LoadBalancersAndTargetGroups)
{
    const AWSResource &alb = record(id("alb"));
    EXPECT_EQ(alb.serviceType, AWSServiceType::elb);
    EXPECT_EQ(alb.name, "web-alb");
    // The balancer spans two subnets, so its parent is the VPC and the subnets are listed in a
    // property.
    EXPECT_EQ(alb.parentID, id("vpcA"));
    EXPECT_EQ(alb.associatedIDs, std::vector<std::string> {id("webSG")});
    EXPECT_EQ(alb.properties.at("type"), "application");
    EXPECT_EQ(alb.properties.at("scheme"), "internet-facing");
    EXPECT_EQ(alb.properties.at("availabilityZones"), "us-east-1a, us-east-1b");
    EXPECT_EQ(alb.properties.at("subnetIds"), id("publicA1") + ", " + id("publicA2"));
    EXPECT_TRUE(alb.properties.contains("dnsName"));
    EXPECT_TRUE(std::regex_match(alb.properties.at("createdTime"), dateForm));

    const AWSResource &group = record(id("targetGroup"));
    EXPECT_EQ(group.name, "web-tg");
    EXPECT_EQ(group.parentID, id("vpcA"));
    // The link is stored on the target group and points back to its balancer; a group that no
    // balancer uses has no associations.
    EXPECT_EQ(group.associatedIDs, std::vector<std::string> {id("alb")});
    EXPECT_EQ(group.properties.at("protocol"), "HTTP");
    EXPECT_EQ(group.properties.at("port"), "80");
    EXPECT_EQ(group.properties.at("targetType"), "instance");
    EXPECT_EQ(group.properties.at("healthCheckPath"), "/health");
    EXPECT_TRUE(record(id("spareTargetGroup")).associatedIDs.empty());

    // One link gives an edge each way: "balances" from the balancer to the group and "associates"
    // from the group to the balancer.
    EXPECT_TRUE(hasEdge(id("alb"), id("targetGroup"), EdgeRelationship::balances));
    EXPECT_TRUE(hasEdge(id("targetGroup"), id("alb"), EdgeRelationship::associates));
    EXPECT_EQ(counts.at(AWSServiceType::elb), 1);
    EXPECT_EQ(counts.at(AWSServiceType::targetGroup), 2);
}

TEST_F(MotoAccountScan, FunctionsInsideAndOutsideTheNetwork)
{
    // A function without network settings has neither a parent nor associations.
    const AWSResource &outside = record(id("lambdaOutside"));
    EXPECT_EQ(outside.name, "thumbnailer");
    EXPECT_FALSE(outside.parentID);
    EXPECT_TRUE(outside.associatedIDs.empty());
    // Units are part of these two values, with a space before MB and none before s.
    EXPECT_EQ(outside.properties.at("memorySize"), "1024 MB");
    EXPECT_EQ(outside.properties.at("timeout"), "900s");
    EXPECT_EQ(outside.properties.at("runtime"), "python3.12");
    EXPECT_EQ(outside.properties.at("handler"), "app.handler");
    EXPECT_EQ(outside.properties.at("description"), "makes thumbnails");
    // The size depends on how the package was built, so anything but zero will do.
    EXPECT_NE(outside.properties.at("codeSize"), "0");

    const AWSResource &inside = record(id("lambdaInside"));
    // A function inside the network is placed under a subnet, like an instance, and its security
    // group becomes an association.
    EXPECT_EQ(inside.parentID, id("privateA1"));
    EXPECT_EQ(inside.associatedIDs, std::vector<std::string> {id("appSG")});
    // As the service reports it (the emulator makes one up rather than the subnets' VPC).
    EXPECT_EQ(inside.properties.at("vpcId"), account->listed("lambdaInsideVpcId"));

    // The function's environment may hold secrets; none of it reaches the graph.
    EXPECT_EQ(graph->toJSON().find("hunter2-env-secret"), std::string::npos);
    // The variable's name must stay out as well, not just its value.
    EXPECT_EQ(graph->toJSON().find("DB_PASSWORD"), std::string::npos);
}

TEST_F(MotoAccountScan, RestAPIs)
{
    // The graph id is the API's own id with "apigw-" in front; the apiId property keeps it without
    // the prefix.
    const AWSResource &regional = record("apigw-" + id("apiRegional"));
    EXPECT_EQ(regional.name, "orders-api");
    EXPECT_EQ(regional.properties.at("apiId"), id("apiRegional"));
    EXPECT_EQ(regional.properties.at("description"), "Orders");
    EXPECT_EQ(regional.properties.at("endpointType"), "REGIONAL");
    EXPECT_TRUE(std::regex_match(regional.properties.at("createdDate"), dateForm));
    EXPECT_EQ(record("apigw-" + id("apiEdge")).properties.at("endpointType"), "EDGE");
    EXPECT_EQ(counts.at(AWSServiceType::apiGateway), 2);
}

TEST_F(MotoAccountScan, StorageAndDatabases)
{
    // Bucket ids are formed in the same way, from "s3-" and the bucket name, while the name itself
    // stays bare.
    for (const char *bucket : {"nimbrel-assets", "nimbrel-logs"}) {
        const AWSResource &found = record(std::string("s3-") + bucket);
        EXPECT_EQ(found.name, bucket);
        EXPECT_TRUE(std::regex_match(found.properties.at("creationDate"), dateForm));
    }

    // The database is found by the resource id that the account lists, not by its name
    // "orders-db".
    const AWSResource &database = record(account->listed("dbResourceId"));
    EXPECT_EQ(database.name, "orders-db");
    EXPECT_EQ(database.parentID, id("vpcA"));
    EXPECT_EQ(database.associatedIDs, std::vector<std::string> {id("appSG")});
    EXPECT_EQ(database.properties.at("engine"), "postgres");
    EXPECT_EQ(database.properties.at("instanceClass"), "db.t3.micro");
    // A bare number, unlike a function's memory size: here the property name carries the unit.
    EXPECT_EQ(database.properties.at("allocatedStorageGB"), "20");
    EXPECT_EQ(database.properties.at("multiAZ"), "false");
    EXPECT_EQ(database.properties.at("storageEncrypted"), "true");
    EXPECT_EQ(database.properties.at("port"), "5432");
    EXPECT_TRUE(hasEdge(id("vpcA"), database.id, EdgeRelationship::contains));

    // Tables use their full ARN as the id, so the short name has to be checked separately.
    const AWSResource &table = record(account->listed("tableArn"));
    EXPECT_EQ(table.name, "orders");
    EXPECT_EQ(table.properties.at("tableName"), "orders");
    EXPECT_EQ(table.properties.at("status"), "ACTIVE");
    EXPECT_EQ(table.properties.at("billingMode"), "PAY_PER_REQUEST");

    // The cluster listing also holds the Aurora cluster: it is neither Neptune nor DocumentDB.
    EXPECT_EQ(idsOf(AWSServiceType::neptune),
        std::set<std::string> {account->listed("neptuneArn").get<std::string>()});
    EXPECT_EQ(record(account->listed("neptuneArn")).properties.at("engine"), "neptune");
    EXPECT_TRUE(idsOf(AWSServiceType::documentDB).empty());

    const AWSResource &cache = *graph->resources.find(*idsOf(AWSServiceType::elastiCache).begin());
    EXPECT_EQ(cache.name, "sessions");
    EXPECT_EQ(cache.properties.at("engine"), "redis");
    EXPECT_EQ(cache.properties.at("numCacheNodes"), "1");

    const AWSResource &warehouse = record("redshift-warehouse");
    EXPECT_EQ(warehouse.properties.at("nodeType"), "dc2.large");
    EXPECT_EQ(warehouse.properties.at("dbName"), "dev");
    EXPECT_EQ(warehouse.properties.at("masterUsername"), "admin");
}

} // namespace
