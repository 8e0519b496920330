// The wizard's connection test and first scan against moto with its signature and IAM checks
// on: the emulator's first three requests go unchecked (they make an administrator), every
// later one is checked against its user's policies. The path-style REST services, whose
// correct signatures the emulator rejects while it checks, are served by a second, unchecked
// emulator; the read-only policy test holds their actions to the policy by name.
#include "ViewModels/WizardViewModel.h"

#include "AWS/Endpoint.h"
#include "AWS/ServiceDescriptor.h"
#include "Platform/ProjectStore.h"
#include "Services/KeychainService.h"

#include "support/MotoServer.h"
#include "support/PrivateKeyring.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDefaults.h"
#include "support/WidgetTestHelpers.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using nimbrel::test::MotoServer;
using nimbrel::test::waitUntil;

// One emulator user's access key pair, as printed by the account script.
struct Keys
{
    std::string id;
    std::string secret;
};

// Starts the two emulators and builds the account once for the whole suite, as that is slow.
// Trouble there isn't reported on the spot: it leaves a server or the users empty, and SetUp finds
// that before each test.
class WizardAgainstMoto : public nimbrel::test::PrivateKeyringTest
{
protected:
    static void SetUpTestSuite()
    {
        checked = MotoServer::start({{"INITIAL_NO_AUTH_ACTION_COUNT", "3"}});
        unchecked = MotoServer::start();
        if (!checked || !unchecked)
            return;
        const auto source = std::filesystem::path(NIMBREL_SOURCE_DIR);
        QProcess fixture;
        // Sends the script's error output to the test's own, so standard output holds nothing but
        // the JSON parsed below.
        fixture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The script gets the address of the checking emulator and the policy file from the
        // resources folder, so the test uses that file and not a copy of it.
        fixture.start(QStringLiteral("python3"),
            {QString::fromStdString(
                 (source / "tests/ViewModels/fixtures/wizard_account.py").string()),
                QString::fromStdString(checked->baseURL()),
                QString::fromStdString((source / "resources/iam-policy.json").string())});
        // On a timeout after two minutes or a failing script, users stays empty and SetUp's count
        // of three isn't met.
        if (!fixture.waitForFinished(120000) || fixture.exitCode() != 0)
            return;
        try {
            const auto keys = nlohmann::json::parse(fixture.readAllStandardOutput().toStdString());
            for (const auto &[user, key] : keys.items())
                users[user] = {key.at("id"), key.at("secret")};
        } catch (const std::exception &) {
            // Drops users read before the error. If the second entry lacked its secret, the first
            // would already be in the map.
            users.clear();
        }
    }

    static void TearDownTestSuite()
    {
        checked.reset();
        unchecked.reset();
    }

    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(checked && unchecked, MotoServer::unavailableReason());
        // The three are reader, writer and nobody, which the tests look up by name.
        NIMBREL_REQUIRE_OR_SKIP(users.size() == 3, "the emulator's account could not be built");
        PrivateKeyringTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A proxy from the developer's environment could catch the requests meant for the local
        // emulators.
        for (const char *proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"})
            env.unset(proxy);
        // Clears overrides left in the environment first, so that the general address below
        // applies to all services but the six that are then sent to the unchecked emulator. Done
        // after those were set, it would undo them.
        for (const auto &service : AWS::ServiceDescriptor::all())
            env.unset(AWS::Endpoint::overrideVariableName(service));
        env.set("AWS_ENDPOINT_URL", checked->baseURL());
        for (const auto &service :
            {AWS::ServiceDescriptor::lambda(), AWS::ServiceDescriptor::apiGateway(),
                AWS::ServiceDescriptor::eks(), AWS::ServiceDescriptor::kafka(),
                AWS::ServiceDescriptor::cloudFront(), AWS::ServiceDescriptor::route53()})
            env.set(AWS::Endpoint::overrideVariableName(service), unchecked->baseURL());
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<ProjectStore>(
            dir.filePath(QStringLiteral("p.sqlite")).toStdString());
    }

    std::shared_ptr<WizardViewModel> modelFor(const Keys &keys)
    {
        auto model = WizardViewModel::create();
        model->setProjectName("moto-account");
        model->setSelectedRegion("us-east-1");
        model->setAccessKeyID(keys.id);
        model->setSecretAccessKey(keys.secret);
        return model;
    }

    static void waitFor(const QFuture<void> &future)
    {
        // Allows three minutes, as a whole scan may run in this time. A failed ASSERT leaves only
        // this helper and the test goes on, so callers check the model's result themselves.
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 180000));
        // Handles events that are still queued when the future ends, before the test looks at the
        // model.
        QCoreApplication::processEvents();
    }

    // Shared by the suite's tests, unlike the members below, which are made anew for each test.
    static inline std::unique_ptr<MotoServer> checked;
    static inline std::unique_ptr<MotoServer> unchecked;
    static inline std::map<std::string, Keys> users;
    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::TemporaryDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<ProjectStore> store;
};

TEST_F(WizardAgainstMoto, TheShippedPolicyConnectsWithoutAWarningAndItsFirstScanCompletesEveryStep)
{
    auto model = modelFor(users.at("reader"));
    waitFor(model->testConnection());
    ASSERT_TRUE(model->connectionTestResult());
    EXPECT_TRUE(model->connectionTestResult()->isSuccess())
        << model->connectionTestResult()->message;
    EXPECT_TRUE(model->connectionTestResult()->message.starts_with("Connected ("));
    // A connection that found no regions would still pass the check of the message's start.
    EXPECT_NE(model->connectionTestResult()->message, "Connected (0 regions)");
    // Refused, so neither the warning nor the note that write access is unknown.
    EXPECT_FALSE(model->showWritePermissionAlert());
    EXPECT_FALSE(model->writeAccessUnchecked());

    waitFor(model->startScan(*store));
    ASSERT_FALSE(model->scanError()) << errorText(model->scanError());
    ASSERT_TRUE(model->scanComplete());
    // A scan can complete although steps were skipped, so each skipped step is reported as a
    // failure of its own, with its error.
    for (const auto &skipped : model->scanner().skippedSteps())
        ADD_FAILURE() << skipped.stepText << " failed: " << skipped.errorText;
    // Looks only at whether a kind was counted, not how many were found, so the account script can
    // add resources without breaking this.
    const auto &counts = model->scanner().discoveredCounts();
    for (const auto kind : {AWSServiceType::vpc, AWSServiceType::s3, AWSServiceType::sqs,
             AWSServiceType::sns, AWSServiceType::kms, AWSServiceType::dynamoDB,
             AWSServiceType::ecsService, AWSServiceType::eventBridgeRule, AWSServiceType::codeBuild,
             AWSServiceType::cloudWatchAlarm, AWSServiceType::iamRole})
        EXPECT_TRUE(counts.contains(kind)) << rawValue(kind);

    const auto project = model->createdProject();
    ASSERT_TRUE(project);
    ASSERT_TRUE(project->loadGraph());
    // Compares what was saved with what the scan left in memory, so anything lost on the way into
    // the store or back shows up here.
    EXPECT_EQ(*project->loadGraph(), *model->infrastructureGraph());
    EXPECT_EQ(KeychainService::load(project->credentialKeychainID()), model->credentials());
    // Removes the entry the wizard saved for this project.
    KeychainService::remove(project->credentialKeychainID());
}

TEST_F(WizardAgainstMoto, CredentialsThatCanLaunchInstancesRaiseTheWarning)
{
    auto model = modelFor(users.at("writer"));
    waitFor(model->testConnection());
    ASSERT_TRUE(model->connectionTestResult());
    // Being able to write doesn't fail the connection test; it only adds the warning.
    EXPECT_TRUE(model->connectionTestResult()->isSuccess())
        << model->connectionTestResult()->message;
    EXPECT_TRUE(model->showWritePermissionAlert());
    EXPECT_FALSE(model->writeAccessUnchecked());
}

TEST_F(WizardAgainstMoto, RefusedCredentialsFailTheTestWithTheServicesText)
{
    struct Case
    {
        const char *name;
        Keys keys;
        std::string code;
    };
    // The first case pairs a valid key id with an altered secret, so the signature doesn't match
    // and the answer is AuthFailure. The second signs correctly but has no permissions, which
    // gives AccessDenied.
    const std::vector<Case> cases = {
        {"wrong secret", {users.at("reader").id, users.at("reader").secret + "x"}, "AuthFailure"},
        {"no policy", users.at("nobody"), "AccessDenied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = modelFor(c.keys);
        waitFor(model->testConnection());
        ASSERT_TRUE(model->connectionTestResult());
        const auto &result = *model->connectionTestResult();
        EXPECT_FALSE(result.isSuccess());
        // The message starts with the service's error code, a colon and a space, as in
        // "AuthFailure: ".
        EXPECT_TRUE(result.message.starts_with(c.code + ": ")) << result.message;
        // The message is shown to the user, so it must not repeat the secret that was typed in.
        EXPECT_EQ(result.message.find(c.keys.secret), std::string::npos);
        EXPECT_FALSE(model->showWritePermissionAlert());
    }
}

} // namespace
