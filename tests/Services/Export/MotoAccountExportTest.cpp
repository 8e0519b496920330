/*
 * Scans an emulated AWS account once for the whole suite and checks what the two exporters make of
 * the resulting graph. The CloudFormation text is parsed, checked for dangling references and then
 * created as a stack in a second, empty emulator; the Terraform text is parsed and its labels and
 * references are compared. The graph and the account are static and shared by the tests, which
 * read them without changing them. Missing tools or emulators go through the require-or-skip
 * macro, whereas a failed scan fails each test.
 */
#include "../MotoAccount.h"
#include "ExportCheckers.h"
#include "support/MotoServer.h"
#include "support/TestEnvironment.h"

#include "Services/Export/CloudFormationExporter.h"
#include "Services/Export/TerraformExporter.h"
#include "Services/InfrastructureScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using nimbrel::test::MotoServer;

// The account of tests/Services/fixtures/moto_account.py (two VPCs of its own beside the default
// one, so three security groups named "default"), scanned once and exported.
class MotoAccountExport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        account = std::make_unique<MotoAccount>();
        if (!account->ready())
            return;
        // The variable belongs to the whole process, so it is set just before the scan and removed
        // once the wait is over; later AWS clients in this process are then not sent to the
        // emulator.
        qputenv("AWS_ENDPOINT_URL", QByteArray::fromStdString(account->endpoint()));
        InfrastructureScanner scanner;
        auto future = scanner.scan({"AKIDSCANTEST", "scan-test-secret", account->region(), {}});
        QElapsedTimer timer;
        timer.start();
        // Events are processed while waiting, because the scanner delivers its field changes
        // through this thread's event loop. A plain blocking wait would hold them up.
        while (!future.isFinished() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        qunsetenv("AWS_ENDPOINT_URL");
        try {
            graph = std::make_unique<InfrastructureGraph>(future.result());
        } catch (const std::exception &e) {
            // The text is kept rather than reported here: the graph stays null, and SetUp shows
            // this reason for each test.
            scanError = e.what();
        }
    }

    // Static members would otherwise live until the program ends.
    static void TearDownTestSuite()
    {
        graph.reset();
        account.reset();
    }

    void SetUp() override
    {
        // This has to come before the graph check: an account that is not ready also leaves the
        // graph null, and would be reported as a scan error with an empty text.
        NIMBREL_REQUIRE_OR_SKIP(account->ready(), account->failure());
        ASSERT_NE(graph, nullptr) << scanError;
    }

    static inline std::unique_ptr<MotoAccount> account;
    static inline std::unique_ptr<InfrastructureGraph> graph;
    static inline std::string scanError;
};

TEST_F(MotoAccountExport, TheTemplateIsCreatedAsAStackInAFreshEmulator)
{
    NIMBREL_REQUIRE_OR_SKIP(nimbrel::test::yamlCheckerAvailable(), "python3 lacks PyYAML");
    const std::string text = CloudFormationExporter {*graph, "moto"}.exportText();
    const auto checked = nimbrel::test::parseYAML(text);
    // A fatal check, since the next line dereferences the document. The whole template is printed
    // to make a parse error traceable.
    ASSERT_TRUE(checked.document) << checked.errors << "\n" << text;
    nimbrel::test::expectCloudFormationConsistent(*checked.document);

    // Nothing of the scanned account is in the emulator the stack is made in: names of buckets,
    // databases, functions and load balancers are free there.
    auto fresh = MotoServer::start();
    NIMBREL_REQUIRE_OR_SKIP(fresh, MotoServer::unavailableReason());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.yaml"));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Python opens it.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    QProcess process;
    // The script's error output goes straight to the test's own, which leaves standard output
    // holding just the JSON parsed below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("python3"),
        {QStringLiteral(NIMBREL_SOURCE_DIR "/tests/Services/Export/fixtures/create_stack.py"),
            QString::fromStdString(fresh->baseURL()), QString::fromStdString(account->region()),
            path});
    ASSERT_TRUE(process.waitForFinished(180000));
    ASSERT_EQ(process.exitCode(), 0);
    const auto stack = nlohmann::json::parse(process.readAllStandardOutput().toStdString());
    EXPECT_EQ(stack["status"], "CREATE_COMPLETE") << stack.dump(2) << "\n" << text;

    // Every kind the template writes, and the two extra default groups, made it into the stack.
    std::multiset<std::string> types;
    // A multiset keeps repeated types, which the two counts at the end depend on.
    for (const auto &type : stack["resources"])
        types.insert(type.get<std::string>());
    for (const char *type : {"AWS::EC2::VPC", "AWS::EC2::Subnet", "AWS::EC2::InternetGateway",
             "AWS::EC2::VPCGatewayAttachment", "AWS::EC2::SecurityGroup", "AWS::EC2::Instance",
             "AWS::RDS::DBInstance", "AWS::Lambda::Function", "AWS::S3::Bucket",
             "AWS::ElasticLoadBalancingV2::LoadBalancer", "AWS::ApiGateway::RestApi"})
        EXPECT_TRUE(types.contains(type)) << type;
    EXPECT_GE(types.count("AWS::EC2::SecurityGroup"), 5u);
    // The default VPC plus the account's own two make exactly three.
    EXPECT_EQ(types.count("AWS::EC2::VPC"), 3u);
}

TEST_F(MotoAccountExport, TheConfigurationParsesWithUniqueLabelsAndDeclaredReferences)
{
    NIMBREL_REQUIRE_OR_SKIP(nimbrel::test::hclCheckerBuilt(),
        "hcl-check is not built (scripts/setup installs Go and HashiCorp's HCL parser)");
    const std::string text = TerraformExporter {*graph, account->region()}.exportText();
    const auto checked = nimbrel::test::parseHCL(text);
    ASSERT_TRUE(checked.document) << checked.errors << "\n" << text;
    nimbrel::test::expectTerraformConsistent(*checked.document);

    std::size_t groups = 0, references = 0;
    // Among the two-label blocks, the first label is the resource type. Checking the size first
    // keeps blocks with fewer labels from being indexed.
    for (const auto &block : (*checked.document)["blocks"]) {
        if (block["labels"].size() == 2 && block["labels"][0] == "aws_security_group")
            ++groups;
    }
    references = (*checked.document)["references"].size();
    EXPECT_GE(groups, 5u);
    // Subnets, gateways, groups and instances all refer to their VPC or subnet.
    EXPECT_GE(references, 15u);
    // The exporter was given the account's region, so this line shows that it reached the output,
    // indented by two spaces.
    EXPECT_NE(text.find("  region = \"us-east-1\"\n"), std::string::npos);
}

} // namespace
