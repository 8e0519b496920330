/*
 * Holds the fixed attributes of every resource kind in one compile-time table, so that label,
 * category, icons and tint are stated together. The enum value doubles as the row index, and each
 * attribute accessor reads one column through row(). The reverse lookup compares a text with the
 * labels row by row, and the list of cases is derived from the same table. Static assertions tie
 * the table's length and order to the enum, so a mismatch stops the build instead of showing the
 * wrong attributes.
 */
#include "Models/AWSServiceType.h"

#include "Models/EnumTable.h"

namespace {

using enum AWSServiceType;

// The unnamed namespace keeps this type apart from the other tables' row types of the same name.
struct Row
{
    AWSServiceType value;
    // Written to the graph's JSON as well as shown. Renaming a label makes graphs stored with the
    // old one unreadable, since a label that matches no row makes InfrastructureGraph::fromJSON
    // return no graph at all.
    std::string_view rawValue;
    ServiceCategory category;
    // Not unique: "tablecells" stands for both dynamoDB and glueTable.
    std::string_view iconSystemName;
    // Shared within a family, such as "aws-glue" for the four Glue kinds, so it cannot identify a
    // kind.
    std::string_view iconImageName;
    SystemColor tintColor;
};

// clang-format off
constexpr std::array rows{
    Row{vpc, "VPC", ServiceCategory::networking, "rectangle.3.group", "aws-vpc", SystemColor::blue},
    Row{subnet, "Subnet", ServiceCategory::networking, "square.split.2x2", "aws-subnet", SystemColor::cyan},
    Row{ec2, "EC2", ServiceCategory::compute, "server.rack", "aws-ec2", SystemColor::orange},
    Row{securityGroup, "Security Group", ServiceCategory::networking, "shield", "aws-security-group", SystemColor::red},
    Row{internetGateway, "Internet Gateway", ServiceCategory::networking, "globe", "aws-internet-gateway", SystemColor::green},
    Row{natGateway, "NAT Gateway", ServiceCategory::networking, "arrow.triangle.branch", "aws-nat-gateway", SystemColor::mint},
    Row{routeTable, "Route Table", ServiceCategory::networking, "arrow.triangle.swap", "aws-route-table", SystemColor::indigo},
    Row{s3, "S3", ServiceCategory::storageAndDatabase, "externaldrive", "aws-s3", SystemColor::green},
    Row{rds, "RDS", ServiceCategory::storageAndDatabase, "cylinder", "aws-rds", SystemColor::blue},
    Row{dynamoDB, "DynamoDB", ServiceCategory::storageAndDatabase, "tablecells", "aws-dynamodb", SystemColor::blue},
    Row{documentDB, "DocumentDB", ServiceCategory::storageAndDatabase, "doc", "aws-documentdb", SystemColor::blue},
    Row{neptune, "Neptune", ServiceCategory::storageAndDatabase, "point.3.connected.trianglepath.dotted", "aws-neptune", SystemColor::blue},
    Row{lambda, "Lambda", ServiceCategory::compute, "bolt", "aws-lambda", SystemColor::orange},
    Row{apiGateway, "API Gateway", ServiceCategory::compute, "network", "aws-api-gateway", SystemColor::purple},
    Row{elb, "Load Balancer", ServiceCategory::loadBalancing, "arrow.left.arrow.right", "aws-elb", SystemColor::purple},
    Row{targetGroup, "Target Group", ServiceCategory::loadBalancing, "target", "aws-target-group", SystemColor::pink},
    Row{glueJob, "Glue Job", ServiceCategory::analytics, "gearshape.2", "aws-glue", SystemColor::purple},
    Row{glueCrawler, "Glue Crawler", ServiceCategory::analytics, "ant", "aws-glue", SystemColor::purple},
    Row{glueDatabase, "Glue Database", ServiceCategory::analytics, "cylinder.split.1x2", "aws-glue", SystemColor::purple},
    Row{glueTable, "Glue Table", ServiceCategory::analytics, "tablecells", "aws-glue", SystemColor::purple},
    Row{kinesis, "Kinesis Stream", ServiceCategory::analytics, "arrow.right.to.line", "aws-kinesis", SystemColor::orange},
    Row{redshift, "Redshift", ServiceCategory::analytics, "square.stack.3d.up", "aws-redshift", SystemColor::blue},
    Row{athena, "Athena", ServiceCategory::analytics, "magnifyingglass", "aws-athena", SystemColor::purple},
    Row{emr, "EMR Cluster", ServiceCategory::analytics, "cpu", "aws-emr", SystemColor::blue},
    Row{msk, "MSK Cluster", ServiceCategory::analytics, "arrow.triangle.merge", "aws-msk", SystemColor::orange},
    Row{sqs, "SQS", ServiceCategory::integration, "tray.2", "aws-sqs", SystemColor::orange},
    Row{sns, "SNS", ServiceCategory::integration, "bell", "aws-sns", SystemColor::red},
    Row{stepFunction, "Step Function", ServiceCategory::integration, "flowchart", "aws-step-functions", SystemColor::pink},
    Row{eventBridgeBus, "Event Bus", ServiceCategory::integration, "bus", "aws-eventbridge", SystemColor::orange},
    Row{eventBridgeRule, "Event Rule", ServiceCategory::integration, "line.3.horizontal.decrease.circle", "aws-eventbridge", SystemColor::orange},
    Row{ecsCluster, "ECS Cluster", ServiceCategory::containers, "square.stack.3d.up", "aws-ecs", SystemColor::orange},
    Row{ecsService, "ECS Service", ServiceCategory::containers, "square.on.square", "aws-ecs", SystemColor::orange},
    Row{eks, "EKS", ServiceCategory::containers, "helm", "aws-eks", SystemColor::blue},
    Row{ecr, "ECR", ServiceCategory::containers, "shippingbox", "aws-ecr", SystemColor::orange},
    Row{cloudFront, "CloudFront", ServiceCategory::contentDelivery, "globe.americas", "aws-cloudfront", SystemColor::purple},
    Row{route53HostedZone, "Hosted Zone", ServiceCategory::contentDelivery, "globe.badge.chevron.backward", "aws-route53", SystemColor::purple},
    Row{elastiCache, "ElastiCache", ServiceCategory::caching, "memorychip", "aws-elasticache", SystemColor::red},
    Row{secretsManager, "Secret", ServiceCategory::security, "key", "aws-secrets-manager", SystemColor::red},
    Row{kms, "KMS Key", ServiceCategory::security, "lock.shield", "aws-kms", SystemColor::red},
    Row{iamRole, "IAM Role", ServiceCategory::security, "person.badge.key", "aws-iam", SystemColor::red},
    Row{cloudWatchAlarm, "CloudWatch Alarm", ServiceCategory::management, "bell.badge", "aws-cloudwatch", SystemColor::red},
    Row{codePipeline, "CodePipeline", ServiceCategory::management, "arrow.right.arrow.left", "aws-codepipeline", SystemColor::blue},
    Row{codeBuild, "CodeBuild", ServiceCategory::management, "hammer", "aws-codebuild", SystemColor::blue},
};
// clang-format on
static_assert(rows.size() == 43);
// The order check below looks only at rows that exist, so a table cut short at the end would pass
// it. This comparison catches that, provided awsServiceTypeCount is still computed from the last
// enumerator: codeBuild is 42, giving 43.
static_assert(rows.size() == awsServiceTypeCount);
// Makes the index in row() right: s3 is the eighth kind, value 7, and must sit at rows[7].
static_assert(EnumTable::rowsInDeclarationOrder(rows));

// Built from the rows at compile time and kept static, since allCases returns a span into it.
constexpr auto cases = EnumTable::casesOf(rows);

// Returns a reference into the static table, so no row is copied and the result stays valid.
const Row &row(AWSServiceType type)
{
    // The type must be a declared enumerator, 0 to 42, as the index is not checked.
    return rows[static_cast<std::size_t>(type)];
}

} // namespace

// The view points at a string literal, so callers may keep it without copying.
std::string_view rawValue(AWSServiceType type)
{
    return row(type).rawValue;
}

ServiceCategory category(AWSServiceType type)
{
    return row(type).category;
}

std::string_view iconSystemName(AWSServiceType type)
{
    return row(type).iconSystemName;
}

std::string_view iconImageName(AWSServiceType type)
{
    return row(type).iconImageName;
}

SystemColor tintColor(AWSServiceType type)
{
    return row(type).tintColor;
}

// Scans up to 43 rows for the exact label, so "Secret" gives secretsManager but "secret" gives an
// empty optional.
template<> std::optional<AWSServiceType> fromRawValue<AWSServiceType>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const AWSServiceType> allCases<AWSServiceType>()
{
    return cases;
}
