/*
 * Holds the expected vocabulary of service kinds, categories and regions as tables and compares
 * the lookup functions with them. Each table is walked in step with allCases, so row order is part
 * of the expectation, and each label or code is also looked up in reverse through fromRawValue.
 * Kinds and categories are checked from both sides: kindRows names the category of each kind,
 * categoryRows the kinds of each category. A new kind therefore needs a row in the first table, an
 * entry in the second, and perhaps a new icon count.
 */
#include "Models/AWSRegion.h"
#include "Models/AWSServiceType.h"
#include "Models/ServiceCategory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One expected service kind. The row's position in kindRows matters as much as its fields, because
// it is compared with the same position in allCases.
struct KindRow
{
    // The key passed to each lookup, and the result expected when the label is looked up in
    // reverse.
    AWSServiceType type;
    // The raw value, which is not the enumerator's spelling: elb has "Load Balancer". Labels must
    // be unique, or the reverse lookup could not return each row's own type.
    const char *label;
    // Must agree with the list in categoryRows that holds this kind, or one of the two tests
    // fails.
    ServiceCategory category;
    // Symbols may repeat across kinds: "tablecells" stands for both DynamoDB and Glue Table.
    const char *symbol;
    // Image names may repeat within a service, as "aws-glue" does for four kinds;
    // ThirtyEightDistinctIconImages counts the distinct ones.
    const char *image;
    // Tints are shared freely, even across categories: s3 and internetGateway are both green.
    SystemColor tint;
};

// clang-format off
const std::vector<KindRow> kindRows = {
    {AWSServiceType::vpc, "VPC", ServiceCategory::networking, "rectangle.3.group", "aws-vpc", SystemColor::blue},
    {AWSServiceType::subnet, "Subnet", ServiceCategory::networking, "square.split.2x2", "aws-subnet", SystemColor::cyan},
    {AWSServiceType::ec2, "EC2", ServiceCategory::compute, "server.rack", "aws-ec2", SystemColor::orange},
    {AWSServiceType::securityGroup, "Security Group", ServiceCategory::networking, "shield", "aws-security-group", SystemColor::red},
    {AWSServiceType::internetGateway, "Internet Gateway", ServiceCategory::networking, "globe", "aws-internet-gateway", SystemColor::green},
    {AWSServiceType::natGateway, "NAT Gateway", ServiceCategory::networking, "arrow.triangle.branch", "aws-nat-gateway", SystemColor::mint},
    {AWSServiceType::routeTable, "Route Table", ServiceCategory::networking, "arrow.triangle.swap", "aws-route-table", SystemColor::indigo},
    {AWSServiceType::s3, "S3", ServiceCategory::storageAndDatabase, "externaldrive", "aws-s3", SystemColor::green},
    {AWSServiceType::rds, "RDS", ServiceCategory::storageAndDatabase, "cylinder", "aws-rds", SystemColor::blue},
    {AWSServiceType::dynamoDB, "DynamoDB", ServiceCategory::storageAndDatabase, "tablecells", "aws-dynamodb", SystemColor::blue},
    {AWSServiceType::documentDB, "DocumentDB", ServiceCategory::storageAndDatabase, "doc", "aws-documentdb", SystemColor::blue},
    {AWSServiceType::neptune, "Neptune", ServiceCategory::storageAndDatabase, "point.3.connected.trianglepath.dotted", "aws-neptune", SystemColor::blue},
    {AWSServiceType::lambda, "Lambda", ServiceCategory::compute, "bolt", "aws-lambda", SystemColor::orange},
    {AWSServiceType::apiGateway, "API Gateway", ServiceCategory::compute, "network", "aws-api-gateway", SystemColor::purple},
    {AWSServiceType::elb, "Load Balancer", ServiceCategory::loadBalancing, "arrow.left.arrow.right", "aws-elb", SystemColor::purple},
    {AWSServiceType::targetGroup, "Target Group", ServiceCategory::loadBalancing, "target", "aws-target-group", SystemColor::pink},
    {AWSServiceType::glueJob, "Glue Job", ServiceCategory::analytics, "gearshape.2", "aws-glue", SystemColor::purple},
    {AWSServiceType::glueCrawler, "Glue Crawler", ServiceCategory::analytics, "ant", "aws-glue", SystemColor::purple},
    {AWSServiceType::glueDatabase, "Glue Database", ServiceCategory::analytics, "cylinder.split.1x2", "aws-glue", SystemColor::purple},
    {AWSServiceType::glueTable, "Glue Table", ServiceCategory::analytics, "tablecells", "aws-glue", SystemColor::purple},
    {AWSServiceType::kinesis, "Kinesis Stream", ServiceCategory::analytics, "arrow.right.to.line", "aws-kinesis", SystemColor::orange},
    {AWSServiceType::redshift, "Redshift", ServiceCategory::analytics, "square.stack.3d.up", "aws-redshift", SystemColor::blue},
    {AWSServiceType::athena, "Athena", ServiceCategory::analytics, "magnifyingglass", "aws-athena", SystemColor::purple},
    {AWSServiceType::emr, "EMR Cluster", ServiceCategory::analytics, "cpu", "aws-emr", SystemColor::blue},
    {AWSServiceType::msk, "MSK Cluster", ServiceCategory::analytics, "arrow.triangle.merge", "aws-msk", SystemColor::orange},
    {AWSServiceType::sqs, "SQS", ServiceCategory::integration, "tray.2", "aws-sqs", SystemColor::orange},
    {AWSServiceType::sns, "SNS", ServiceCategory::integration, "bell", "aws-sns", SystemColor::red},
    {AWSServiceType::stepFunction, "Step Function", ServiceCategory::integration, "flowchart", "aws-step-functions", SystemColor::pink},
    {AWSServiceType::eventBridgeBus, "Event Bus", ServiceCategory::integration, "bus", "aws-eventbridge", SystemColor::orange},
    {AWSServiceType::eventBridgeRule, "Event Rule", ServiceCategory::integration, "line.3.horizontal.decrease.circle", "aws-eventbridge", SystemColor::orange},
    {AWSServiceType::ecsCluster, "ECS Cluster", ServiceCategory::containers, "square.stack.3d.up", "aws-ecs", SystemColor::orange},
    {AWSServiceType::ecsService, "ECS Service", ServiceCategory::containers, "square.on.square", "aws-ecs", SystemColor::orange},
    {AWSServiceType::eks, "EKS", ServiceCategory::containers, "helm", "aws-eks", SystemColor::blue},
    {AWSServiceType::ecr, "ECR", ServiceCategory::containers, "shippingbox", "aws-ecr", SystemColor::orange},
    {AWSServiceType::cloudFront, "CloudFront", ServiceCategory::contentDelivery, "globe.americas", "aws-cloudfront", SystemColor::purple},
    {AWSServiceType::route53HostedZone, "Hosted Zone", ServiceCategory::contentDelivery, "globe.badge.chevron.backward", "aws-route53", SystemColor::purple},
    {AWSServiceType::elastiCache, "ElastiCache", ServiceCategory::caching, "memorychip", "aws-elasticache", SystemColor::red},
    {AWSServiceType::secretsManager, "Secret", ServiceCategory::security, "key", "aws-secrets-manager", SystemColor::red},
    {AWSServiceType::kms, "KMS Key", ServiceCategory::security, "lock.shield", "aws-kms", SystemColor::red},
    {AWSServiceType::iamRole, "IAM Role", ServiceCategory::security, "person.badge.key", "aws-iam", SystemColor::red},
    {AWSServiceType::cloudWatchAlarm, "CloudWatch Alarm", ServiceCategory::management, "bell.badge", "aws-cloudwatch", SystemColor::red},
    {AWSServiceType::codePipeline, "CodePipeline", ServiceCategory::management, "arrow.right.arrow.left", "aws-codepipeline", SystemColor::blue},
    {AWSServiceType::codeBuild, "CodeBuild", ServiceCategory::management, "hammer", "aws-codebuild", SystemColor::blue},
};

// One expected region, compared with the same position in allCases.
struct RegionRow {
    // The enumerator whose code, name and opt-in flag the other fields give.
    AWSRegion region;
    // The raw value, with hyphens and in lower case; it must be unique because it is also looked
    // up in reverse.
    const char *code;
    // Compared as bytes, so the one name with a non-ASCII letter depends on the source being read
    // as UTF-8.
    const char *name;
    // True in 17 of the 34 rows, the number the region test expects from optInRegions().
    bool optIn;
};

// Rows follow the order of allCases, not the alphabet: ca-central-1 comes after us-west-2. A
// region added at the end of the table but in the middle of the enumeration would fail from that
// position on.
const std::vector<RegionRow> regionRows = {
    {AWSRegion::usEast1, "us-east-1", "US East (N. Virginia)", false},
    {AWSRegion::usEast2, "us-east-2", "US East (Ohio)", false},
    {AWSRegion::usWest1, "us-west-1", "US West (N. California)", false},
    {AWSRegion::usWest2, "us-west-2", "US West (Oregon)", false},
    {AWSRegion::caCentral1, "ca-central-1", "Canada (Central)", false},
    {AWSRegion::caWest1, "ca-west-1", "Canada West (Calgary)", true},
    {AWSRegion::mxCentral1, "mx-central-1", "Mexico (Central)", true},
    {AWSRegion::saEast1, "sa-east-1", "South America (São Paulo)", false},
    {AWSRegion::euWest1, "eu-west-1", "Europe (Ireland)", false},
    {AWSRegion::euWest2, "eu-west-2", "Europe (London)", false},
    {AWSRegion::euWest3, "eu-west-3", "Europe (Paris)", false},
    {AWSRegion::euCentral1, "eu-central-1", "Europe (Frankfurt)", false},
    {AWSRegion::euCentral2, "eu-central-2", "Europe (Zurich)", true},
    {AWSRegion::euSouth1, "eu-south-1", "Europe (Milan)", true},
    {AWSRegion::euSouth2, "eu-south-2", "Europe (Spain)", true},
    {AWSRegion::euNorth1, "eu-north-1", "Europe (Stockholm)", false},
    {AWSRegion::afSouth1, "af-south-1", "Africa (Cape Town)", true},
    {AWSRegion::meSouth1, "me-south-1", "Middle East (Bahrain)", true},
    {AWSRegion::meCentral1, "me-central-1", "Middle East (UAE)", true},
    {AWSRegion::ilCentral1, "il-central-1", "Israel (Tel Aviv)", true},
    {AWSRegion::apSouth1, "ap-south-1", "Asia Pacific (Mumbai)", false},
    {AWSRegion::apSouth2, "ap-south-2", "Asia Pacific (Hyderabad)", true},
    {AWSRegion::apEast1, "ap-east-1", "Asia Pacific (Hong Kong)", true},
    {AWSRegion::apEast2, "ap-east-2", "Asia Pacific (Taipei)", true},
    {AWSRegion::apNortheast1, "ap-northeast-1", "Asia Pacific (Tokyo)", false},
    {AWSRegion::apNortheast2, "ap-northeast-2", "Asia Pacific (Seoul)", false},
    {AWSRegion::apNortheast3, "ap-northeast-3", "Asia Pacific (Osaka)", false},
    {AWSRegion::apSoutheast1, "ap-southeast-1", "Asia Pacific (Singapore)", false},
    {AWSRegion::apSoutheast2, "ap-southeast-2", "Asia Pacific (Sydney)", false},
    {AWSRegion::apSoutheast3, "ap-southeast-3", "Asia Pacific (Jakarta)", true},
    {AWSRegion::apSoutheast4, "ap-southeast-4", "Asia Pacific (Melbourne)", true},
    {AWSRegion::apSoutheast5, "ap-southeast-5", "Asia Pacific (Malaysia)", true},
    {AWSRegion::apSoutheast6, "ap-southeast-6", "Asia Pacific (New Zealand)", true},
    {AWSRegion::apSoutheast7, "ap-southeast-7", "Asia Pacific (Thailand)", true},
};

// One expected category with the kinds that belong to it.
struct CategoryRow {
    // Compared with the same position in allCases, so the order of categories is fixed too.
    ServiceCategory category;
    // The raw value, which may hold spaces and signs, as in "Storage & Database".
    const char *label;
    // Listed in the order in which allCases yields the kinds, since the test collects them that
    // way and compares whole vectors.
    std::vector<AWSServiceType> kinds;
};

// The lists add up to 43 kinds, the number of rows in kindRows, with no kind in two lists. Within
// a list the kinds need not be neighbours in kindRows: compute has ec2 from row 3, then lambda and
// apiGateway from rows 13 and 14.
const std::vector<CategoryRow> categoryRows = {
    {ServiceCategory::networking, "Networking", {AWSServiceType::vpc, AWSServiceType::subnet, AWSServiceType::securityGroup, AWSServiceType::internetGateway, AWSServiceType::natGateway, AWSServiceType::routeTable}},
    {ServiceCategory::compute, "Compute", {AWSServiceType::ec2, AWSServiceType::lambda, AWSServiceType::apiGateway}},
    {ServiceCategory::storageAndDatabase, "Storage & Database", {AWSServiceType::s3, AWSServiceType::rds, AWSServiceType::dynamoDB, AWSServiceType::documentDB, AWSServiceType::neptune}},
    {ServiceCategory::loadBalancing, "Load Balancing", {AWSServiceType::elb, AWSServiceType::targetGroup}},
    {ServiceCategory::analytics, "Analytics", {AWSServiceType::glueJob, AWSServiceType::glueCrawler, AWSServiceType::glueDatabase, AWSServiceType::glueTable, AWSServiceType::kinesis, AWSServiceType::redshift, AWSServiceType::athena, AWSServiceType::emr, AWSServiceType::msk}},
    {ServiceCategory::integration, "Integration", {AWSServiceType::sqs, AWSServiceType::sns, AWSServiceType::stepFunction, AWSServiceType::eventBridgeBus, AWSServiceType::eventBridgeRule}},
    {ServiceCategory::containers, "Containers", {AWSServiceType::ecsCluster, AWSServiceType::ecsService, AWSServiceType::eks, AWSServiceType::ecr}},
    {ServiceCategory::contentDelivery, "Content Delivery", {AWSServiceType::cloudFront, AWSServiceType::route53HostedZone}},
    {ServiceCategory::caching, "Caching", {AWSServiceType::elastiCache}},
    {ServiceCategory::security, "Security", {AWSServiceType::secretsManager, AWSServiceType::kms, AWSServiceType::iamRole}},
    {ServiceCategory::management, "Management", {AWSServiceType::cloudWatchAlarm, AWSServiceType::codePipeline, AWSServiceType::codeBuild}},
};
// clang-format on

TEST(ResourceVocabulary, KindsMatchTheTableRowByRow)
{
    const auto cases = allCases<AWSServiceType>();
    // A fatal check, since the loop indexes cases by the row number; a shorter list would be read
    // past its end.
    ASSERT_EQ(cases.size(), kindRows.size());
    for (std::size_t i = 0; i < kindRows.size(); ++i) {
        const KindRow &row = kindRows[i];
        // Adds the label to failure messages, which would otherwise show values without saying
        // which row they came from.
        SCOPED_TRACE(row.label);
        // Checks the order; the lookups below use row.type and so would pass even if the rows were
        // shuffled.
        EXPECT_EQ(cases[i], row.type);
        EXPECT_EQ(rawValue(row.type), row.label);
        EXPECT_EQ(category(row.type), row.category);
        EXPECT_EQ(iconSystemName(row.type), row.symbol);
        EXPECT_EQ(iconImageName(row.type), row.image);
        EXPECT_EQ(tintColor(row.type), row.tint);
        // The way back: the label must lead to the same kind, which also shows that no earlier
        // kind claims it.
        EXPECT_EQ(fromRawValue<AWSServiceType>(row.label), row.type);
    }
    // Names both ends outright, so reordering the table together with the enumeration still fails
    // if the first or last kind moves.
    EXPECT_EQ(cases.front(), AWSServiceType::vpc);
    EXPECT_EQ(cases.back(), AWSServiceType::codeBuild);
}

TEST(ResourceVocabulary, KindLabelsMatchOnlyExactly)
{
    // These three labels differ from their enumerators' names, so a lookup built on the names
    // would miss them.
    EXPECT_EQ(fromRawValue<AWSServiceType>("Load Balancer"), AWSServiceType::elb);
    EXPECT_EQ(fromRawValue<AWSServiceType>("Secret"), AWSServiceType::secretsManager);
    EXPECT_EQ(fromRawValue<AWSServiceType>("Hosted Zone"), AWSServiceType::route53HostedZone);
    // Near misses: wrong case, a space after or before, an enumerator's name, and empty text.
    // Matching must neither trim nor fold case.
    for (const char *text : {"load balancer", "Load Balancer ", " VPC", "vpc", "elb", "", "Vpc"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromRawValue<AWSServiceType>(text).has_value());
    }
}

TEST(ResourceVocabulary, ThirtyEightDistinctIconImages)
{
    // A set drops repeats, so its size is the number of different images.
    std::set<std::string> images;
    for (const auto type : allCases<AWSServiceType>())
        images.emplace(iconImageName(type));
    // 43 kinds, less 3 because four Glue kinds share one image, less 1 each for the EventBridge
    // and ECS pairs, gives 38. A kind with an image of its own raises the number.
    EXPECT_EQ(images.size(), 38u);
}

TEST(ResourceVocabulary, CategoriesInOrderWithTheirKinds)
{
    const auto cases = allCases<ServiceCategory>();
    // Stops the test before the loop can index past the end of cases.
    ASSERT_EQ(cases.size(), categoryRows.size());
    for (std::size_t i = 0; i < categoryRows.size(); ++i) {
        const CategoryRow &row = categoryRows[i];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(cases[i], row.category);
        EXPECT_EQ(rawValue(row.category), row.label);
        EXPECT_EQ(fromRawValue<ServiceCategory>(row.label), row.category);
        // Rebuilt from category() on each pass, so the test covers the mapping from kind to
        // category, seen from the category's side.
        std::vector<AWSServiceType> members;
        for (const auto type : allCases<AWSServiceType>()) {
            if (category(type) == row.category)
                members.push_back(type);
        }
        // Fails on a missing kind, an extra one, or the right kinds in another order.
        EXPECT_EQ(members, row.kinds);
    }
    // The enumerator's spelling differs from the label "Networking" in its first letter alone, and
    // that is enough to miss.
    EXPECT_FALSE(fromRawValue<ServiceCategory>("networking").has_value());
}

TEST(ResourceVocabulary, RegionsMatchTheTableRowByRow)
{
    const auto cases = allCases<AWSRegion>();
    // Fatal for the same reason as in the kinds test: the loop relies on equal lengths.
    ASSERT_EQ(cases.size(), regionRows.size());
    for (std::size_t i = 0; i < regionRows.size(); ++i) {
        const RegionRow &row = regionRows[i];
        // The code identifies the row in a failure message, being plain ASCII where a name may not
        // be.
        SCOPED_TRACE(row.code);
        EXPECT_EQ(cases[i], row.region);
        EXPECT_EQ(rawValue(row.region), row.code);
        EXPECT_EQ(displayName(row.region), row.name);
        EXPECT_EQ(isOptIn(row.region), row.optIn);
        EXPECT_EQ(fromRawValue<AWSRegion>(row.code), row.region);
    }
    // Checks the collected list by size; the flags themselves were compared row by row above. A
    // new opt-in region needs this number raised.
    EXPECT_EQ(AWSRegions::optInRegions().size(), 17u);
    // The name holds a non-ASCII letter, spelled out here byte by byte.
    EXPECT_EQ(displayName(AWSRegion::saEast1), "South America (S\xc3\xa3o Paulo)");
}

TEST(ResourceVocabulary, RegionCodesMatchOnlyExactly)
{
    // The last row of the table, so the lookup has to reach the end of the list.
    EXPECT_EQ(fromRawValue<AWSRegion>("ap-southeast-7"), AWSRegion::apSoutheast7);
    // Upper case, a trailing space, the enumerator's spelling and empty text must all miss.
    for (const char *text : {"US-EAST-1", "us-east-1 ", "usEast1", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromRawValue<AWSRegion>(text).has_value());
    }
    // The flag cannot be derived from a code's prefix: eu-central-1 needs no opt-in while
    // eu-central-2 does, and ap-southeast changes between 2 and 3.
    EXPECT_FALSE(isOptIn(AWSRegion::euCentral1));
    EXPECT_TRUE(isOptIn(AWSRegion::euCentral2));
    EXPECT_FALSE(isOptIn(AWSRegion::apSoutheast1));
    EXPECT_FALSE(isOptIn(AWSRegion::apSoutheast2));
    for (const auto region : {AWSRegion::apSoutheast3, AWSRegion::apSoutheast4,
             AWSRegion::apSoutheast5, AWSRegion::apSoutheast6, AWSRegion::apSoutheast7})
        EXPECT_TRUE(isOptIn(region));
}

} // namespace
