#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/CloudWatchScanner.h"
#include "Services/Scanners/CodeBuildScanner.h"
#include "Services/Scanners/CodePipelineScanner.h"
#include "Services/Scanners/IAMScanner.h"
#include "Services/Scanners/KMSScanner.h"
#include "Services/Scanners/SecretsManagerScanner.h"

#include <gmock/gmock.h>

using nimbrel::test::idsOf;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Properties = std::map<std::string, std::string>;

namespace {

class SecurityScannersTest : public nimbrel::test::ScannerPagingTest
{ };

std::string rolesPage(const std::string &roles, const std::string &tail)
{
    return "<ListRolesResponse "
           "xmlns=\"https://iam.amazonaws.com/doc/2010-05-08/\"><ListRolesResult>"
           "<Roles>"
        + roles + "</Roles>" + tail + "</ListRolesResult></ListRolesResponse>";
}

std::string role(const std::string &name, const std::string &path)
{
    return "<member><RoleName>" + name + "</RoleName><Path>" + path + "</Path><Arn>arn:role/" + name
        + "</Arn></member>";
}

} // namespace

TEST_F(SecurityScannersTest, IAMRolesArePagedByMarkerWithoutServiceLinkedRoles)
{
    xmlAnswer(rolesPage(role("app", "/app/") + role("linked", "/aws-service-role/x.amazonaws.com/")
            + role("odd", "/team/aws-service-role/"),
        "<IsTruncated>true</IsTruncated><Marker>m1</Marker>"));
    xmlAnswer(rolesPage("<member><RoleName>bare</RoleName><CreateDate>2024-07-01T08:05:03.9Z"
                        "</CreateDate><Description>d</Description></member>",
        "<IsTruncated>false</IsTruncated>"));

    const auto roles = IAMScanner {client(AWS::ServiceDescriptor::iam())}.scanRoles();

    ASSERT_THAT(idsOf(roles), ElementsAre("arn:role/app", "arn:role/odd", "iam-role-bare"));
    EXPECT_EQ(parameter(0, "Action"), "ListRoles");
    EXPECT_EQ(parameter(0, "Marker"), "");
    EXPECT_EQ(parameter(1, "Marker"), "m1");
    EXPECT_EQ(roles[0].properties, (Properties {{"path", "/app/"}}));
    EXPECT_EQ(roles[2].properties,
        (Properties {{"createDate", "2024-07-01 08:05:03 +0000"}, {"description", "d"}}));
}

TEST_F(SecurityScannersTest, IAMStopsUnlessTruncatedWithAMarker)
{
    xmlAnswer(rolesPage(role("a", "/"), "<IsTruncated>false</IsTruncated><Marker>m1</Marker>"));
    EXPECT_EQ(IAMScanner {client(AWS::ServiceDescriptor::iam())}.scanRoles().size(), 1u);
    xmlAnswer(rolesPage(role("a", "/"), "<IsTruncated>true</IsTruncated>"));
    EXPECT_EQ(IAMScanner {client(AWS::ServiceDescriptor::iam())}.scanRoles().size(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(SecurityScannersTest, KMSDescribesEachKeyAndKeepsOnlyCustomerKeys)
{
    answerJSON({{"Keys", {{{"KeyId", "k1"}}, {{"KeyArn", "arn:no-id"}}, {{"KeyId", "k2"}}}},
        {"Truncated", true}, {"NextMarker", "m1"}});
    answerJSON({{"KeyMetadata",
        {{"Arn", "arn:kms:k1"}, {"KeyManager", "CUSTOMER"}, {"KeyState", "Enabled"},
            {"KeyUsage", "ENCRYPT_DECRYPT"}, {"Description", "orders"},
            {"CreationDate", 1719821103}}}});
    answerJSONError(400, "AccessDeniedException");
    answerJSON({{"Keys", {{{"KeyId", "k3"}}, {{"KeyId", "k4"}}, {{"KeyId", "k5"}}}},
        {"Truncated", false}, {"NextMarker", "ignored"}});
    answerJSON({{"KeyMetadata", {{"Arn", "arn:kms:k3"}, {"KeyManager", "AWS"}}}});
    answerJSON({{"KeyMetadata", {{"Description", ""}, {"KeyState", "PendingDeletion"}}}});
    answerJSON(json::object());

    const ScanOutput listed = KMSScanner {client(AWS::ServiceDescriptor::kms())}.scanKeys();
    const auto &keys = listed.resources;
    EXPECT_EQ(listed.leftOut,
        "1 of 5 keys could not be described: AccessDeniedException: scripted (HTTP 400)");

    ASSERT_THAT(idsOf(keys), ElementsAre("arn:kms:k1", "kms-k4"));
    EXPECT_EQ(server.requestCount(), 7u);
    EXPECT_EQ(operation(1), "DescribeKey");
    EXPECT_EQ(sent(1), json({{"KeyId", "k1"}}));
    EXPECT_EQ(sent(3), json({{"Marker", "m1"}}));
    EXPECT_EQ(keys[0].name, "orders");
    EXPECT_EQ(keys[0].properties,
        (Properties {{"keyState", "Enabled"}, {"keyUsage", "ENCRYPT_DECRYPT"},
            {"description", "orders"}, {"creationDate", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_EQ(keys[1].name, "k4");
    EXPECT_EQ(
        keys[1].properties, (Properties {{"keyState", "PendingDeletion"}, {"description", ""}}));
}

TEST_F(SecurityScannersTest, SecretsAreListedWithoutThoseScheduledForDeletion)
{
    answerJSON({{"SecretList",
                    {{{"ARN", "arn:secret:db"}, {"Name", "db"}, {"Description", "pw"},
                        {"RotationEnabled", false}, {"LastRotatedDate", 1719821103},
                        {"LastAccessedDate", 1719792000}}}},
        {"NextToken", "t1"}});
    answerJSON(
        {{"SecretList", {{{"Name", "api"}, {"RotationEnabled", nullptr}}, {{"ARN", "arn:x"}}}}});

    const auto secrets
        = SecretsManagerScanner {client(AWS::ServiceDescriptor::secretsManager())}.scanSecrets();

    ASSERT_THAT(idsOf(secrets), ElementsAre("arn:secret:db", "secret-api"));
    EXPECT_EQ(operation(0), "ListSecrets");
    EXPECT_EQ(sent(0), json({{"IncludePlannedDeletion", false}}));
    EXPECT_EQ(sent(1), json({{"IncludePlannedDeletion", false}, {"NextToken", "t1"}}));
    EXPECT_EQ(secrets[0].properties,
        (Properties {{"description", "pw"}, {"rotationEnabled", "false"},
            {"lastRotatedDate", "2024-07-01 08:05:03 +0000"},
            {"lastAccessedDate", "2024-07-01 00:00:00 +0000"}}));
    EXPECT_THAT(secrets[1].properties, IsEmpty());
}

TEST_F(SecurityScannersTest, CloudWatchReadsMetricAlarmsOnly)
{
    xmlAnswer("<DescribeAlarmsResponse><DescribeAlarmsResult><MetricAlarms><member>"
              "<AlarmName>cpu</AlarmName><AlarmArn>arn:alarm:cpu</AlarmArn><StateValue>ALARM"
              "</StateValue><MetricName>CPUUtilization</MetricName><Namespace>AWS/EC2</Namespace>"
              "<Threshold>80</Threshold><ComparisonOperator>GreaterThanThreshold"
              "</ComparisonOperator></member></MetricAlarms><CompositeAlarms><member><AlarmName>"
              "combined</AlarmName></member></CompositeAlarms><NextToken>t1</NextToken>"
              "</DescribeAlarmsResult></DescribeAlarmsResponse>");
    xmlAnswer("<DescribeAlarmsResponse><DescribeAlarmsResult><MetricAlarms><member><AlarmName>"
              "disk</AlarmName><Threshold>0.5</Threshold></member></MetricAlarms>"
              "</DescribeAlarmsResult></DescribeAlarmsResponse>");

    const auto alarms
        = CloudWatchScanner {client(AWS::ServiceDescriptor::cloudWatch())}.scanAlarms();

    ASSERT_THAT(idsOf(alarms), ElementsAre("arn:alarm:cpu", "cw-alarm-disk"));
    EXPECT_EQ(parameter(0, "Action"), "DescribeAlarms");
    EXPECT_EQ(parameter(0, "AlarmTypes.member.1"), "");
    EXPECT_EQ(parameter(1, "NextToken"), "t1");
    EXPECT_EQ(alarms[0].properties,
        (Properties {{"stateValue", "ALARM"}, {"metricName", "CPUUtilization"},
            {"namespace", "AWS/EC2"}, {"threshold", "80.0"},
            {"comparisonOperator", "GreaterThanThreshold"}}));
    EXPECT_EQ(alarms[1].properties, (Properties {{"threshold", "0.5"}}));
}

TEST_F(SecurityScannersTest, CodePipelinesArePagedUnderTheirPrefixedName)
{
    answerJSON({{"pipelines",
                    {{{"name", "deploy"}, {"version", 3}, {"created", 1719821103},
                        {"updated", 1719821103}}}},
        {"nextToken", "t1"}});
    answerJSON({{"pipelines", {{{"name", "release"}}, {{"version", 1}}}}});

    const auto pipelines
        = CodePipelineScanner {client(AWS::ServiceDescriptor::codePipeline())}.scanPipelines();

    ASSERT_THAT(idsOf(pipelines), ElementsAre("codepipeline-deploy", "codepipeline-release"));
    EXPECT_EQ(sent(1), json({{"nextToken", "t1"}}));
    EXPECT_EQ(pipelines[0].properties,
        (Properties {{"created", "2024-07-01 08:05:03 +0000"},
            {"updated", "2024-07-01 08:05:03 +0000"}, {"version", "3"}}));
}

TEST_F(SecurityScannersTest, CodeBuildGetsEachPageInOneBatchAndNeverKeepsTheEnvironmentVariables)
{
    answerJSON({{"projects", {"app", "lib"}}, {"nextToken", "t1"}});
    answerJSON({{"projects",
                    {{{"name", "app"}, {"arn", "arn:build:app"}, {"description", "builds"},
                         {"source", {{"type", "GITHUB"}, {"location", "https://example/app"}}},
                         {"environment",
                             {{"type", "LINUX_CONTAINER"}, {"computeType", "BUILD_GENERAL1_SMALL"},
                                 {"image", "standard:7.0"},
                                 {"environmentVariables",
                                     {{{"name", "TOKEN"}, {"value", "build-secret-value"},
                                         {"type", "PLAINTEXT"}}}}}},
                         {"lastModified", 1719821103}},
                        {{"name", "lib"}, {"source", {{"location", "s3://src"}}},
                            {"environment", {{"type", "ARM_CONTAINER"}}}}}},
        {"projectsNotFound", {"gone"}}});
    answerJSON({{"projects", {"tool"}}, {"nextToken", "t2"}});
    answerJSON({{"projects", {{{"name", "tool"}}}}});
    // A page without names ends the scan, even with a token.
    answerJSON({{"projects", json::array()}, {"nextToken", "t3"}});

    const auto projects
        = CodeBuildScanner {client(AWS::ServiceDescriptor::codeBuild())}.scanProjects();

    ASSERT_THAT(idsOf(projects), ElementsAre("arn:build:app", "codebuild-lib", "codebuild-tool"));
    EXPECT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(operation(1), "BatchGetProjects");
    EXPECT_EQ(sent(1), json({{"names", {"app", "lib"}}}));
    EXPECT_EQ(sent(2), json({{"nextToken", "t1"}}));
    EXPECT_EQ(sent(3), json({{"names", {"tool"}}}));
    EXPECT_EQ(projects[0].properties,
        (Properties {{"description", "builds"}, {"sourceType", "GITHUB"},
            {"sourceLocation", "https://example/app"}, {"environmentType", "LINUX_CONTAINER"},
            {"computeType", "BUILD_GENERAL1_SMALL"}, {"image", "standard:7.0"},
            {"lastModified", "2024-07-01 08:05:03 +0000"}}));
    EXPECT_EQ(projects[1].properties,
        (Properties {{"sourceLocation", "s3://src"}, {"environmentType", "ARM_CONTAINER"}}));
    for (const auto &project : projects) {
        for (const auto &[key, value] : project.properties)
            EXPECT_THAT(value, Not(HasSubstr("build-secret-value"))) << key;
    }
}

TEST_F(SecurityScannersTest, CodeBuildDropsCredentialsFromTheSourceAddress)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://builder:ghp_token123@example.com/org/app.git", "https://example.com/org/app.git"},
        {"https://ghp_token123@example.com", "https://example.com"},
        {"https://example.com/a@b", "https://example.com/a@b"},
        {"s3://bucket/key@v1", "s3://bucket/key@v1"},
        {"git@example.com:org/app.git", "git@example.com:org/app.git"},
    };
    answerJSON({{"projects", {"p"}}});
    json projects = json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        projects.push_back({{"name", "p" + std::to_string(i)},
            {"source", {{"type", "GITHUB"}, {"location", cases[i].first}}}});
    }
    answerJSON({{"projects", projects}});

    const auto scanned
        = CodeBuildScanner {client(AWS::ServiceDescriptor::codeBuild())}.scanProjects();
    ASSERT_EQ(scanned.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(scanned[i].properties.at("sourceLocation"), cases[i].second) << cases[i].first;
}

TEST_F(SecurityScannersTest, AFailedBatchFailsTheWholeListing)
{
    answerJSON({{"projects", {"app"}}, {"nextToken", "t1"}});
    answerJSON({{"projects", {{{"name", "app"}}}}});
    answerJSON({{"projects", {"lib"}}});
    answerJSONError(400, "InvalidInputException");
    EXPECT_THROW(CodeBuildScanner {client(AWS::ServiceDescriptor::codeBuild())}.scanProjects(),
        AWS::AWSError);
}
