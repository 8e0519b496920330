/*
 * Checks the text inventory written from an infrastructure graph: the VPCs with their contents as
 * a tree, then the resources outside them by kind, then the relationships. The large account goes
 * from accountRecords through accountGraph to the serializer and is compared with one complete
 * expected text, in three insertion orders. Small graphs built by hand cover an empty graph and
 * sections that are left out. The comparison is exact, so blanks and empty lines count.
 */
#include "Services/AI/InfrastructureSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Kind = AWSServiceType;

// Properties, parent and associated ids default to none, so a global resource needs no more than
// an id, a kind and a name.
AWSResource resource(std::string id, Kind kind, std::string name,
    std::map<std::string, std::string> properties = {},
    std::optional<std::string> parent = std::nullopt, std::vector<std::string> associated = {})
{
    return AWSResource {std::move(id), kind, std::move(name), std::move(properties),
        std::move(parent), std::move(associated)};
}

// One VPC with every list of the tree (members deliberately inserted out of name order), an
// empty VPC, resources whose parent the tree does not place, global resources of three kinds
// and edges of every relationship.
std::vector<AWSResource> accountRecords()
{
    // Some values are edge cases. mapPublicIpOnLaunch is "true" for web-b, "True" for app-a and
    // "1" for db-c, and the expected text shows only web-b as public. Records without properties,
    // such as worker-1 and audit, bring out the fallback words.
    return {
        resource("vpc-p", Kind::vpc, "prod", {{"cidrBlock", "10.0.0.0/16"}}),
        resource("vpc-e", Kind::vpc, "empty-vpc"),
        resource("subnet-b", Kind::subnet, "web-b",
            {{"mapPublicIpOnLaunch", "true"}, {"availabilityZone", "eu-west-1b"},
                {"cidrBlock", "10.0.2.0/24"}},
            "vpc-p"),
        resource("subnet-a", Kind::subnet, "app-a",
            {{"mapPublicIpOnLaunch", "True"}, {"availabilityZone", "eu-west-1a"},
                {"cidrBlock", "10.0.1.0/24"}},
            "vpc-p"),
        resource("subnet-c", Kind::subnet, "db-c", {{"mapPublicIpOnLaunch", "1"}}, "vpc-p"),
        resource("i-2", Kind::ec2, "worker-2", {{"instanceType", "t3.small"}, {"state", "running"}},
            "subnet-a"),
        resource("i-1", Kind::ec2, "worker-1", {}, "subnet-a"),
        resource("i-3", Kind::ec2, "web", {{"instanceType", "m5.large"}, {"state", "stopped"}},
            "subnet-b", {"sg-1"}),
        resource("igw-2", Kind::internetGateway, "igw-z", {}, "vpc-p"),
        resource("igw-1", Kind::internetGateway, "igw-a", {}, "vpc-p"),
        resource("nat-2", Kind::natGateway, "nat-spare", {}, "vpc-p"),
        resource("nat-1", Kind::natGateway, "nat-main", {{"subnetId", "subnet-b"}}, "vpc-p"),
        resource("sg-1", Kind::securityGroup, "web-sg", {{"description", "HTTP in"}}, "vpc-p"),
        resource("sg-2", Kind::securityGroup, "default", {}, "vpc-p"),
        resource("rtb-1", Kind::routeTable, "main-rt", {}, "vpc-p"),
        resource("nlb-1", Kind::elb, "inner", {}, "vpc-p"),
        resource("alb-1", Kind::elb, "front",
            {{"type", "application"}, {"scheme", "internet-facing"}}, "vpc-p"),
        resource("db-1", Kind::rds, "orders",
            {{"engine", "postgres"}, {"instanceClass", "db.t3.micro"}, {"multiAZ", "true"},
                {"storageEncrypted", "true"}},
            "vpc-p"),
        resource("db-2", Kind::rds, "audit", {}, "vpc-p"),
        // Placed nowhere by the tree: a function in a VPC, one in a subnet, an instance whose
        // subnet is not in the graph.
        resource("fn-1", Kind::lambda, "vpc-fn", {{"runtime", "python3.12"}}, "vpc-p"),
        resource("fn-2", Kind::lambda, "subnet-fn", {}, "subnet-a"),
        resource("i-9", Kind::ec2, "orphan", {}, "subnet-gone"),
        resource("s3-logs", Kind::s3, "logs",
            {{"region", "eu-west-1"}, {"Versioning", "Enabled"}, {"encryption", "AES256"}}),
        resource("role-1", Kind::iamRole, "deployer"),
        resource("s3-assets", Kind::s3, "assets"),
        resource("q-1", Kind::sqs, "jobs", {{"visibilityTimeout", "30"}}),
    };
}

// Takes the records by value because it moves each of them into the graph. A caller that passes a
// variable keeps its own list intact.
InfrastructureGraph accountGraph(std::vector<AWSResource> records)
{
    InfrastructureGraph graph;
    for (AWSResource &record : records)
        graph.resources.insert(std::move(record));
    // The edges are derived from the parent and associated ids of the resources, so this has to
    // follow the loop that inserts them.
    graph.buildContainmentEdges();
    graph.buildAssociationEdges();
    // These two relationships are added by hand, behind the derived edges, and the expected text
    // lists them in that order. No record has the id tg-missing, so the id itself is printed where
    // a name would stand.
    graph.edges.push_back({"rtb-1", "igw-1", EdgeRelationship::routes});
    graph.edges.push_back({"alb-1", "tg-missing", EdgeRelationship::balances});
    return graph;
}

// The total of 26 counts fn-1, fn-2 and i-9 as well, although they are listed nowhere. Names are
// sorted within each list, and properties by key with capitals first, so Versioning comes before
// encryption and region. Missing values differ by field: db-c has "unknown" for its zone but
// nothing after "CIDR: ", while empty-vpc has no CIDR line at all. The lines of db-c and of the
// default group end in a blank that must stay.
const std::string accountInventory = R"(=== AWS INFRASTRUCTURE INVENTORY ===
Total Resources: 26

--- VPCs ---
VPC: empty-vpc (ID: vpc-e)

VPC: prod (ID: vpc-p)
  CIDR: 10.0.0.0/16
  Subnets (3):
    - app-a [Private] AZ: eu-west-1a, CIDR: 10.0.1.0/24
      EC2: worker-1 (Type: unknown, State: unknown)
      EC2: worker-2 (Type: t3.small, State: running)
    - db-c [Private] AZ: unknown, CIDR: 
    - web-b [Public] AZ: eu-west-1b, CIDR: 10.0.2.0/24
      EC2: web (Type: m5.large, State: stopped)
  Internet Gateways: igw-a, igw-z
  NAT Gateways (2):
    - nat-main in subnet subnet-b
    - nat-spare in subnet unknown
  Security Groups (2):
    - default: 
    - web-sg: HTTP in
  Route Tables (1):
    - main-rt
  Load Balancers (2):
    - front (Type: application, Scheme: internet-facing)
    - inner (Type: unknown, Scheme: unknown)
  RDS Instances (2):
    - audit (Engine: unknown, Class: unknown, MultiAZ: false, Encrypted: false)
    - orders (Engine: postgres, Class: db.t3.micro, MultiAZ: true, Encrypted: true)

--- S3 (Global) ---
  assets
  logs
    Versioning: Enabled
    encryption: AES256
    region: eu-west-1

--- SQS (Global) ---
  jobs
    visibilityTimeout: 30

--- IAM Role (Global) ---
  deployer

--- RELATIONSHIPS ---
  web --[associates]--> web-sg
  main-rt --[routes]--> igw-a
  front --[balances]--> tg-missing
)";

TEST(InfrastructureSerializer, AccountInventory)
{
    EXPECT_EQ(
        InfrastructureSerializer::serialize(accountGraph(accountRecords())), accountInventory);
}

TEST(InfrastructureSerializer, TextDoesNotDependOnInsertionOrder)
{
    std::vector<AWSResource> records = accountRecords();
    // Each call gets a copy of the records, so the list is still whole for the next step.
    // Reversing it and then moving its first seven entries to the end gives two more orders, and
    // both must produce the same text.
    std::reverse(records.begin(), records.end());
    EXPECT_EQ(InfrastructureSerializer::serialize(accountGraph(records)), accountInventory);
    std::rotate(records.begin(), records.begin() + 7, records.end());
    EXPECT_EQ(InfrastructureSerializer::serialize(accountGraph(records)), accountInventory);
}

TEST(InfrastructureSerializer, SmallGraphs)
{
    struct Case
    {
        const char *why;
        InfrastructureGraph graph;
        std::string expected;
    };

    InfrastructureGraph unplaced;
    // A subnet whose VPC is missing and a service inside a cluster: counted, listed nowhere,
    // and their only edge is containment, so there is no relationships section either.
    unplaced.resources.insert(resource("subnet-x", Kind::subnet, "lonely", {}, "vpc-gone"));
    unplaced.resources.insert(resource("ecs-1", Kind::ecsCluster, "c1"));
    unplaced.resources.insert(resource("svc-1", Kind::ecsService, "svc", {}, "ecs-1"));
    unplaced.buildContainmentEdges();
    // The one edge joins svc-1 and its cluster. The parent of subnet-x is not in the graph, so no
    // edge is made for it.
    ASSERT_EQ(unplaced.edges.size(), 1u);

    InfrastructureGraph bareVPC;
    bareVPC.resources.insert(resource("vpc-1", Kind::vpc, "bare", {{"cidrBlock", "10.1.0.0/16"}}));
    // The only edge of this graph, since no edges are derived for it. Neither id has a resource,
    // so both are printed as they are.
    bareVPC.edges.push_back({"ghost-a", "ghost-b", EdgeRelationship::secures});

    std::vector<Case> cases;
    // The text ends right after the count. In the other cases an empty line precedes each section
    // and none follows the last.
    cases.push_back({"empty graph", InfrastructureGraph {},
        "=== AWS INFRASTRUCTURE INVENTORY ===\nTotal Resources: 0\n"});
    cases.push_back({"resources the tree does not place", unplaced,
        "=== AWS INFRASTRUCTURE INVENTORY ===\nTotal Resources: 3\n\n"
        "--- ECS Cluster (Global) ---\n  c1\n"});
    // Lists without members leave out their heading too, so there is no "Subnets (0)" under this
    // VPC.
    cases.push_back({"a VPC with nothing in it, an edge between unknown ids", bareVPC,
        "=== AWS INFRASTRUCTURE INVENTORY ===\nTotal Resources: 1\n\n"
        "--- VPCs ---\nVPC: bare (ID: vpc-1)\n  CIDR: 10.1.0.0/16\n\n"
        "--- RELATIONSHIPS ---\n  ghost-a --[secures]--> ghost-b\n"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(InfrastructureSerializer::serialize(c.graph), c.expected);
    }
}

} // namespace
