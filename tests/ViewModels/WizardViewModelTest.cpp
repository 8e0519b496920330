/*
 * Drives the wizard's view model through its form, profile loading, connection test and first
 * scan, and checks what reaches the project store and the keyring. Most tests use fake services,
 * whose gates hold a background step so that the state in between can be read; others run the
 * standard services against temporary AWS files or a local HTTP server. Actions return a future,
 * and a test waits for it before reading the outcome. Failures are set on the fake before the
 * action that should meet them.
 */
#include "ViewModels/WizardViewModel.h"

#include "AWS/AWSError.h"
#include "Platform/ProjectStore.h"
#include "Platform/SQLiteDatabase.h"
#include "Services/KeychainError.h"

#include "support/FakeHttpServer.h"
#include "support/FakeWizardServices.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDefaults.h"
#include "support/WidgetTestHelpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

// Readable failures.
void PrintTo(const ConnectionTestResult &result, std::ostream *out)
{
    *out << (result.isSuccess() ? "success: " : "failure: ") << result.message;
}

namespace {

using Mode = WizardViewModel::CredentialMode;
using nimbrel::test::FakeHttpServer;
using nimbrel::test::Gate;
using nimbrel::test::waitUntil;

// The assertion is fatal only to this helper: on a timeout the calling test is marked as failed
// but carries on with its next line.
void waitFor(const QFuture<void> &future)
{
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 20000));
    // Handles events already queued when the future finished, so that the model has taken in the
    // outcome before the test reads it.
    QCoreApplication::processEvents();
}

// Turns a stored scan error into the text the tests compare. Call it once an error is known to be
// there, or compare it with a text that must be present.
std::string text(const std::exception_ptr &error)
{
    return errorText(error);
}

// Gives each test its own store file, settings and fake. Members are destroyed in reverse order,
// so the store goes before the directory that holds its file.
class WizardViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // store.
        ASSERT_TRUE(storeDir.isValid());
        store = std::make_unique<ProjectStore>(storePath());
        // The services refer back to the fake, which is why tests can still set failures and gates
        // on it after this point.
        services = fake.services();
    }

    // Each call gives a separate model with an untouched form, while the fake and the store stay
    // shared within the test.
    std::shared_ptr<WizardViewModel> makeModel() { return WizardViewModel::create(services); }

    // Also used by tests that open a second connection to the same database in order to make its
    // writes fail.
    std::string storePath() const
    {
        return storeDir.filePath(QStringLiteral("projects.sqlite")).toStdString();
    }

    // A model whose form is filled in with keys.
    std::shared_ptr<WizardViewModel> filledModel()
    {
        // The stray blanks are deliberate: later checks expect "acme-production", "AKIAEXAMPLE"
        // and "secret", which proves the trimming. The step stays at 0, so tests that depend on
        // the step set it themselves.
        auto model = makeModel();
        model->setProjectName("  acme-production \n");
        model->setSelectedRegion("eu-west-1");
        model->setAccessKeyID(" AKIAEXAMPLE ");
        model->setSecretAccessKey("\tsecret\n");
        return model;
    }

    nimbrel::test::TemporaryDefaults defaults;
    QTemporaryDir storeDir;
    std::unique_ptr<ProjectStore> store;
    WizardViewModel::Services services;

    nimbrel::test::FakeWizardServices fake;
};

TEST_F(WizardViewModelTest, StartsOnTheProjectStepWithTheDefaultRegionAndKeyMode)
{
    // Written before the model is made, so that the model starts out with this region.
    defaults.raw().setValue(QStringLiteral("defaultRegion"), QStringLiteral("ap-southeast-2"));
    auto model = makeModel();
    EXPECT_EQ(model->currentStep(), 0);
    EXPECT_EQ(model->selectedRegion(), "ap-southeast-2");
    EXPECT_EQ(model->credentialMode(), Mode::keys);
    EXPECT_FALSE(model->canAdvance());
    EXPECT_FALSE(model->connectionTestResult());
    EXPECT_FALSE(model->scanComplete());
    EXPECT_FALSE(model->scanError());
    EXPECT_FALSE(model->createdProject());
    EXPECT_FALSE(model->scanner().isScanning());

    EXPECT_EQ(rawValue(Mode::profile), "AWS profile");
    EXPECT_EQ(rawValue(Mode::keys), "Access keys");
    ASSERT_EQ(allCases<Mode>().size(), 2u);
    // The picker's order differs from the starting mode: profile is listed first although a new
    // form begins with keys.
    EXPECT_EQ(allCases<Mode>().front(), Mode::profile);
}

TEST_F(WizardViewModelTest, CanAdvanceFollowsTheStepAndItsFields)
{
    // One form state with the answer expected from canAdvance; the fields that the step and mode
    // ignore are filled in some rows to show they don't count.
    struct Case
    {
        int step;
        Mode mode;
        std::string name;
        std::string keyID;
        std::string secret;
        std::string profile;
        bool expected;
    };
    // The second row ends in an em space, so blank means Unicode white space and not just ASCII.
    // Step 0 looks at the name alone and step 1 at the fields of the chosen mode, while steps
    // outside those two never allow advancing.
    const std::vector<Case> cases = {
        {0, Mode::keys, "acme", "", "", "", true},
        {0, Mode::keys, " \n\t\u2003", "", "", "", false},
        {0, Mode::keys, "", "AKIA", "secret", "dev", false},
        {1, Mode::keys, "", "AKIA", "secret", "", true},
        {1, Mode::keys, "acme", " ", "secret", "dev", false},
        {1, Mode::keys, "acme", "AKIA", "\n", "", false},
        {1, Mode::profile, "acme", "", "", "dev", true},
        {1, Mode::profile, "acme", "AKIA", "secret", "", false},
        // A profile name is taken as it stands.
        {1, Mode::profile, "acme", "", "", " ", true},
        {2, Mode::keys, "acme", "AKIA", "secret", "dev", false},
        {3, Mode::keys, "acme", "AKIA", "secret", "dev", false},
        {-1, Mode::keys, "acme", "AKIA", "secret", "dev", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " '" + c.name + "' '" + c.keyID + "' '" + c.secret
            + "' '" + c.profile + "'");
        auto model = makeModel();
        int notified = 0;
        QObject::connect(
            model.get(), &WizardViewModel::canAdvanceChanged, [&notified] { ++notified; });
        // Step and mode are set before the fields so that no state on the way is valid by
        // accident. With the mode set last, the row with keys and no profile would be complete in
        // key mode for a moment and would notify although false is expected.
        model->setCurrentStep(c.step);
        model->setCredentialMode(c.mode);
        model->setProjectName(c.name);
        model->setAccessKeyID(c.keyID);
        model->setSecretAccessKey(c.secret);
        model->setSelectedProfileName(c.profile);
        EXPECT_EQ(model->canAdvance(), c.expected);
        // Told once for a change from the initial false, never for staying false.
        EXPECT_EQ(notified > 0, c.expected);
    }
}

TEST_F(WizardViewModelTest, CredentialsAreMadeFromTheFormOfTheMode)
{
    auto model = filledModel();
    model->setSelectedProfileName(" dev ");
    // The profile name is filled in but left out, because key mode takes just the trimmed keys and
    // the region.
    EXPECT_EQ(model->credentials(),
        (AWSCredentials {"AKIAEXAMPLE", "secret", "eu-west-1", std::nullopt}));

    model->setCredentialMode(Mode::profile);
    // The other way round, the typed keys are dropped. The profile name keeps its spaces, since it
    // has to match the name in the AWS files exactly.
    EXPECT_EQ(model->credentials(), (AWSCredentials {"", "", "eu-west-1", " dev "}));
}

// Points the AWS config and credentials paths into an empty temporary directory, so that the
// profiles of the machine running the tests play no part.
class WizardProfilesTest : public WizardViewModelTest
{
protected:
    void SetUp() override
    {
        // Needed because an override replaces the base version: without this call there would be
        // no store and no services.
        WizardViewModelTest::SetUp();
        env.set("AWS_CONFIG_FILE", configDir.filePath(QStringLiteral("config")).toStdString());
        env.set("AWS_SHARED_CREDENTIALS_FILE",
            configDir.filePath(QStringLiteral("credentials")).toStdString());
    }

    void writeConfig(const std::string &contents)
    {
        // Replaces the whole file. The temporary stream closes at the end of the statement, so the
        // text is on disk before the next loadProfiles reads it.
        std::ofstream(configDir.filePath(QStringLiteral("config")).toStdString()) << contents;
    }

    // Keeps the order of the model's list, so the comparisons check the sorting too.
    std::vector<std::string> names(const WizardViewModel &model)
    {
        std::vector<std::string> result;
        for (const auto &profile : model.profiles())
            result.push_back(profile.name);
        return result;
    }

    QTemporaryDir configDir;
    nimbrel::test::ScopedEnvironment env;
};

TEST_F(WizardProfilesTest, FirstLoadThatFindsProfilesSwitchesAnUntouchedFormToProfileMode)
{
    auto model = makeModel();
    // Neither file exists yet. That gives an empty list rather than an error, and the form stays
    // in key mode.
    model->loadProfiles();
    EXPECT_TRUE(model->profiles().empty());
    EXPECT_EQ(model->selectedProfileName(), "");
    EXPECT_EQ(model->credentialMode(), Mode::keys);

    // The file names zeta first, yet the list comes back sorted. Having a role_arn and a
    // source_profile makes zeta an assumed role.
    writeConfig("[profile zeta]\nrole_arn = arn:aws:iam::1:role/r\nsource_profile = default\n"
                "[default]\nregion = eu-west-1\naws_access_key_id = AKIA\n");
    model->loadProfiles();
    EXPECT_EQ(names(*model), (std::vector<std::string> {"default", "zeta"}));
    EXPECT_EQ(model->profiles()[1].kind, AWSProfile::Kind::assumeRole);
    EXPECT_EQ(model->selectedProfileName(), "default");
    EXPECT_EQ(model->credentialMode(), Mode::profile);

    // Later loads never change the mode.
    model->setCredentialMode(Mode::keys);
    model->loadProfiles();
    EXPECT_EQ(model->credentialMode(), Mode::keys);
}

TEST_F(WizardProfilesTest, ATypedSpaceOrALaterLoadKeepsKeyMode)
{
    writeConfig("[profile dev]\nsso_session = corp\n");
    auto typed = makeModel();
    // One space is enough to count as typed, although the same space would be trimmed away when
    // credentials are made. Switching the mode now would hide a field the user has started on.
    typed->setAccessKeyID(" ");
    typed->loadProfiles();
    // The first profile is still selected, ready for a user who changes the mode by hand.
    EXPECT_EQ(typed->selectedProfileName(), "dev");
    EXPECT_EQ(typed->credentialMode(), Mode::keys);

    // A form that already had profiles before this load does not switch either.
    auto reloaded = makeModel();
    // This load does switch to profile mode, which is why the next line has to put the form back
    // to keys before the reload is tried.
    reloaded->loadProfiles();
    reloaded->setCredentialMode(Mode::keys);
    writeConfig("[profile dev]\nsso_session = corp\n[profile ops]\nrole_arn = r\n");
    reloaded->loadProfiles();
    EXPECT_EQ(reloaded->credentialMode(), Mode::keys);
}

TEST_F(WizardProfilesTest, ReloadKeepsAListedSelectionAndRepairsARemovedOne)
{
    writeConfig("[profile alpha]\nregion = x\n[profile beta]\nregion = y\n");
    auto model = makeModel();
    model->loadProfiles();
    // Picks the second entry, because a reload that simply chose the first one would otherwise go
    // unnoticed.
    model->setSelectedProfileName("beta");

    writeConfig("[profile alpha]\n[profile beta]\n[profile gamma]\n");
    model->loadProfiles();
    EXPECT_EQ(model->selectedProfileName(), "beta");

    // With beta gone, the selection moves to the first name of the sorted list, alpha, and not to
    // gamma, which comes first in the file.
    writeConfig("[profile gamma]\n[profile alpha]\n");
    model->loadProfiles();
    EXPECT_EQ(names(*model), (std::vector<std::string> {"alpha", "gamma"}));
    EXPECT_EQ(model->selectedProfileName(), "alpha");

    // Profile mode with nothing listed cannot be completed.
    writeConfig("");
    model->loadProfiles();
    model->setCurrentStep(1);
    model->setCredentialMode(Mode::profile);
    EXPECT_EQ(model->selectedProfileName(), "");
    EXPECT_FALSE(model->canAdvance());
}

TEST_F(WizardViewModelTest, WriteProbeOutcomesDecideTheWarning)
{
    // How the write probe ends, with the two flags expected afterwards; a null failure means the
    // probe returns normally.
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        bool alert;
        bool unchecked;
    };
    using AWS::AWSError;
    // There are three outcomes. A launch, or the DryRunOperation error that stands for one, proves
    // write access and raises the alert. A refusal sets neither flag, since read-only access is
    // what is wanted. Other errors prove nothing either way, so access is reported as unchecked.
    const std::vector<Case> cases = {
        {"launch succeeded", nullptr, true, false},
        {"dry run would have succeeded",
            std::make_exception_ptr(AWSError::serviceError(
                "DryRunOperation", "Request would have succeeded, but DryRun flag is set.", 412)),
            true, false},
        {"not authorised",
            std::make_exception_ptr(AWSError::serviceError(
                "UnauthorizedOperation", "You are not authorized to perform this operation.", 403)),
            false, false},
        {"access denied",
            std::make_exception_ptr(AWSError::serviceError(
                "AccessDenied", "User: u is not authorized to perform: ec2:RunInstances", 403)),
            false, false},
        {"network error",
            std::make_exception_ptr(
                AWSError(AWSError::Kind::network, "Could not connect to the server.")),
            false, true},
        {"throttled",
            std::make_exception_ptr(
                AWSError::serviceError("RequestLimitExceeded", "Request limit exceeded.", 503)),
            false, true},
        {"instance type not offered",
            std::make_exception_ptr(AWSError::serviceError(
                "Unsupported", "The requested instance type is not supported in this zone.", 400)),
            false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the test starts, because the probe runs as part of testConnection.
        fake.probeFailure = c.failure;
        auto model = filledModel();
        model->setCurrentStep(1);
        waitFor(model->testConnection());
        ASSERT_TRUE(model->connectionTestResult());
        // The same for each row: the probe's outcome changes the two flags but never turns a
        // working connection into a failed one.
        EXPECT_EQ(*model->connectionTestResult(),
            ConnectionTestResult::success("Connected (17 regions)"));
        EXPECT_EQ(model->showWritePermissionAlert(), c.alert);
        EXPECT_EQ(model->writeAccessUnchecked(), c.unchecked);
        EXPECT_FALSE(model->isTestingConnection());
    }
}

TEST_F(WizardViewModelTest, SuccessShowsWhileTheProbeRunsAndANewTestStartsAfresh)
{
    // Declared ahead of the model so that it is still alive while a held probe waits on it.
    Gate gate;
    fake.probeGate = &gate;
    fake.probeFailure = std::make_exception_ptr(
        AWS::AWSError(AWS::AWSError::Kind::timeout, "The request timed out."));
    auto model = filledModel();
    model->setCurrentStep(1);

    auto first = model->testConnection();
    EXPECT_TRUE(model->isTestingConnection());
    // testConnection returns before any outcome exists. The result arrives through the event loop,
    // which waitUntil keeps running.
    EXPECT_FALSE(model->connectionTestResult());
    ASSERT_TRUE(waitUntil([&] { return model->connectionTestResult().has_value(); }));
    EXPECT_TRUE(model->connectionTestResult()->isSuccess());
    // The result is already visible, but the test counts as running until the probe has ended, and
    // the gate still holds it.
    EXPECT_TRUE(model->isTestingConnection());
    gate.release();
    waitFor(first);
    EXPECT_TRUE(model->writeAccessUnchecked());
    // The form's credentials, trimmed, were the ones connected with.
    ASSERT_EQ(fake.connected.size(), 1u);
    EXPECT_EQ(fake.connected[0], model->credentials());

    // A second test clears what the first left until its own outcome is known.
    fake.probeFailure = std::make_exception_ptr(
        AWS::AWSError::serviceError("DryRunOperation", "Request would have succeeded.", 412));
    auto second = model->testConnection();
    // The old result and flag are cleared before testConnection returns, so a stale success is not
    // shown while the new test runs.
    EXPECT_FALSE(model->connectionTestResult());
    EXPECT_FALSE(model->writeAccessUnchecked());
    waitFor(second);
    EXPECT_TRUE(model->showWritePermissionAlert());
    EXPECT_FALSE(model->writeAccessUnchecked());
}

TEST_F(WizardViewModelTest, AFailureBeforeTheRegionsEndsTheTestWithTheErrorsText)
{
    fake.connectFailure = std::make_exception_ptr(AWS::AWSError::serviceError(
        "AuthFailure", "AWS was not able to validate the provided access credentials", 401));
    // The step is still 0: testConnection works from the form and does not ask which step is
    // showing.
    auto model = filledModel();
    waitFor(model->testConnection());
    ASSERT_TRUE(model->connectionTestResult());
    EXPECT_EQ(*model->connectionTestResult(),
        ConnectionTestResult::failure(
            "AuthFailure: AWS was not able to validate the provided access credentials (HTTP "
            "401)"));
    // The sequence stops at the first failure, so neither the region call nor the write probe
    // follows, and both flags stay down.
    EXPECT_EQ(fake.describeCalls, 0);
    EXPECT_FALSE(model->showWritePermissionAlert());
    EXPECT_FALSE(model->writeAccessUnchecked());
    EXPECT_FALSE(model->isTestingConnection());
}

TEST_F(WizardViewModelTest, AProfileThatCannotBeResolvedFailsWithTheProfileSentence)
{
    // Nothing is written into this directory, so both paths name files that do not exist and the
    // lookup has to fail.
    QTemporaryDir empty;
    nimbrel::test::ScopedEnvironment env;
    env.set("AWS_CONFIG_FILE", empty.filePath(QStringLiteral("config")).toStdString());
    env.set(
        "AWS_SHARED_CREDENTIALS_FILE", empty.filePath(QStringLiteral("credentials")).toStdString());
    // Uses the standard services rather than the fixture's fake, because the real profile lookup
    // is what produces this sentence.
    auto model = WizardViewModel::create(WizardViewModel::Services::standard());
    model->setCredentialMode(Mode::profile);
    model->setSelectedProfileName("missing");
    waitFor(model->testConnection());
    ASSERT_TRUE(model->connectionTestResult());
    EXPECT_FALSE(model->connectionTestResult()->isSuccess());
    // Checks the beginning only, since the text after "Details: " comes from the underlying error
    // and may vary.
    EXPECT_TRUE(model->connectionTestResult()->message.starts_with(
        "Couldn't get AWS credentials from profile \"missing\". No profile named \"missing\" "
        "was found in ~/.aws/config or ~/.aws/credentials.\n\nDetails: "))
        << model->connectionTestResult()->message;
}

// The standard connection calls against a local server: what they send, and how the answers
// read.
class WizardConnectionTest : public WizardViewModelTest
{
protected:
    void SetUp() override
    {
        WizardViewModelTest::SetUp();
        // A proxy setting on the machine could otherwise catch the requests before they reach the
        // local server.
        for (const char *proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env.unset(proxy);
        // An endpoint set for EC2 alone takes precedence over the general one, so it must be gone
        // for the next line to have effect.
        env.unset("AWS_ENDPOINT_URL_EC2");
        env.set("AWS_ENDPOINT_URL", server.baseURL());
    }

    // Has keys but no project name, which a connection test does not need.
    std::shared_ptr<WizardViewModel> standardModel()
    {
        auto model = WizardViewModel::create(WizardViewModel::Services::standard());
        model->setAccessKeyID("AKIAEXAMPLE");
        model->setSecretAccessKey("secret");
        return model;
    }

    FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
};

TEST_F(WizardConnectionTest, AnAnswerWithoutRegionsCountsNoneAndTheProbeIsADryRunLaunch)
{
    // Answers are queued in the order of the calls, regions first and then the probe. This one has
    // no region list at all, which counts as zero regions and not as a failure.
    server.enqueue({.body = "<DescribeRegionsResponse><requestId>r</requestId>"
                            "</DescribeRegionsResponse>"});
    // AWS answers a permitted dry run with an error, so this 412 is the good outcome and leads to
    // the alert checked below.
    server.enqueue({.status = 412,
        .body = "<Response><Errors><Error><Code>DryRunOperation</Code><Message>Request would "
                "have succeeded, but DryRun flag is set.</Message></Error></Errors>"
                "<RequestID>r</RequestID></Response>"});
    auto model = standardModel();
    waitFor(model->testConnection());
    ASSERT_TRUE(model->connectionTestResult());
    EXPECT_EQ(
        *model->connectionTestResult(), ConnectionTestResult::success("Connected (0 regions)"));
    EXPECT_TRUE(model->showWritePermissionAlert());

    const auto requests = server.requests();
    // Fatal because both entries are indexed next. It also shows that neither call was repeated.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "Action=DescribeRegions&Version=2016-11-15");
    const std::string &probe = requests[1].body;
    for (const char *field : {"Action=RunInstances", "DryRun=true", "ImageId=ami-00000000000000000",
             "InstanceType=t2.micro", "MinCount=1", "MaxCount=1"})
        EXPECT_NE(probe.find(field), std::string::npos) << field << " in " << probe;
    // Six separators mean seven fields: the six looked for above and Version. Any parameter added
    // to the launch request would change this count.
    EXPECT_EQ(std::count(probe.begin(), probe.end(), '&'), 6) << probe;
}

TEST_F(WizardConnectionTest, RegionsAreCountedAndARefusedOrLostProbeStaysQuietOrNeutral)
{
    // The answer given to the probe and whether access then counts as unchecked. The refused row
    // leaves the flag out, which makes it false.
    struct Case
    {
        const char *name;
        FakeHttpServer::Answer probe;
        bool unchecked;
    };
    const std::vector<Case> cases = {
        {"refused",
            {.status = 403,
                .body = "<Response><Errors><Error><Code>UnauthorizedOperation</Code><Message>You "
                        "are not authorized to perform this operation.</Message></Error>"
                        "</Errors><RequestID>r</RequestID></Response>"}},
        {"connection lost", {.dropConnection = true}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The queued answer goes to the region call. With the queue then empty, the fallback
        // answers whatever follows, however many attempts that takes.
        server.enqueue({.body = "<DescribeRegionsResponse><regionInfo>"
                                "<item><regionName>eu-west-1</regionName></item>"
                                "<item><regionName>us-east-1</regionName></item>"
                                "</regionInfo></DescribeRegionsResponse>"});
        // Every attempt at the probe, as the client library retries a dropped connection.
        server.setFallback([probe = c.probe](const FakeHttpServer::Request &) { return probe; });
        auto model = standardModel();
        waitFor(model->testConnection());
        ASSERT_TRUE(model->connectionTestResult());
        EXPECT_EQ(
            *model->connectionTestResult(), ConnectionTestResult::success("Connected (2 regions)"));
        EXPECT_FALSE(model->showWritePermissionAlert());
        EXPECT_EQ(model->writeAccessUnchecked(), c.unchecked);
    }
}

TEST_F(WizardViewModelTest, AScanStartMakesTheProjectAndItsKeyringItemThenSavesTheGraph)
{
    // Holds the scan after the start, so the checks before the release see what startScan has done
    // by the time it returns.
    Gate gate;
    fake.scanGate = &gate;
    auto model = filledModel();
    model->setCurrentStep(2);
    auto attempt = model->startScan(*store);

    // Started, keyring written: the project is in the store before any AWS call returns.
    ASSERT_TRUE(model->createdProject());
    const auto project = model->createdProject();
    EXPECT_FALSE(model->scanComplete());
    EXPECT_FALSE(model->scanError());
    ASSERT_EQ(store->projects().size(), 1u);
    EXPECT_EQ(store->projects()[0], project);
    EXPECT_EQ(project->name(), "acme-production");
    EXPECT_EQ(project->awsRegion(), "eu-west-1");
    // The stored project has no graph until the scan succeeds, and this is how an unfinished
    // project can be told apart.
    EXPECT_FALSE(project->infrastructureJSON());
    // A UUID in capitals and without braces: 8 + 3 * 4 + 12 = 32 hex digits and four hyphens. The
    // anchors rule out anything around it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(QString::fromStdString(project->credentialKeychainID()))
                    .hasMatch())
        << project->credentialKeychainID();
    ASSERT_EQ(fake.keychain.size(), 1u);
    // The item is filed under the id kept in the project, so the two must agree for the
    // credentials to be found again. The values are the trimmed ones.
    EXPECT_EQ(fake.keychain.at(project->credentialKeychainID()),
        (AWSCredentials {"AKIAEXAMPLE", "secret", "eu-west-1", std::nullopt}));
    EXPECT_TRUE(model->scanner().isScanning());

    gate.release();
    waitFor(attempt);
    EXPECT_TRUE(model->scanComplete());
    EXPECT_FALSE(model->scanError());
    EXPECT_EQ(model->createdProject(), project);
    ASSERT_TRUE(model->infrastructureGraph());
    EXPECT_EQ(model->infrastructureGraph()->resources.size(), 2u);
    ASSERT_TRUE(project->loadGraph());
    // Reads the graph back from the project's saved JSON, so a field lost in writing or reading
    // would show up here.
    EXPECT_EQ(*project->loadGraph(), *model->infrastructureGraph());
    EXPECT_TRUE(project->lastScannedAt());

    // The project keeps what it was made with when the earlier steps change afterwards.
    model->setCurrentStep(0);
    model->setProjectName("renamed");
    model->setAccessKeyID("AKIAOTHER");
    EXPECT_EQ(project->name(), "acme-production");
    EXPECT_EQ(model->createdProject(), project);
    // The keyring item was written from the form as it stood at the start, and editing the form
    // later does not touch it.
    EXPECT_EQ(fake.keychain.at(project->credentialKeychainID()).accessKeyID, "AKIAEXAMPLE");
}

TEST_F(WizardViewModelTest, AFailedScanThenASuccessfulRetryLeavesTwoProjectsAndHandsOverTheSecond)
{
    // Just the first scan fails, so the same model can go on to a successful retry without
    // changing the fake.
    fake.scanFailures = 1;
    auto model = filledModel();
    model->setCurrentStep(2);
    waitFor(model->startScan(*store));
    EXPECT_FALSE(model->scanComplete());
    ASSERT_TRUE(model->scanError());
    EXPECT_EQ(text(model->scanError()),
        "AuthFailure: AWS was not able to validate the provided access credentials (HTTP 401)");
    // A failed attempt keeps its project, which is in the store but has no graph.
    const auto failed = model->createdProject();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->infrastructureJSON());
    EXPECT_FALSE(model->infrastructureGraph());

    auto retry = model->startScan(*store);
    // The retry clears the error as soon as it starts.
    EXPECT_FALSE(model->scanError());
    waitFor(retry);
    EXPECT_TRUE(model->scanComplete());
    const auto second = model->createdProject();
    ASSERT_TRUE(second);
    EXPECT_NE(second, failed);

    // A retry does not reuse the earlier project: each attempt makes its own, with its own keyring
    // item, and the failed one stays listed.
    const auto projects = store->projects();
    ASSERT_EQ(projects.size(), 2u);
    for (const auto &project : projects)
        EXPECT_EQ(project->name(), "acme-production");
    // The graph goes to the project of the attempt that scanned it, even though both carry the
    // same name.
    EXPECT_FALSE(failed->infrastructureJSON());
    EXPECT_TRUE(second->infrastructureJSON());
    EXPECT_NE(failed->credentialKeychainID(), second->credentialKeychainID());
    EXPECT_EQ(fake.keychain.size(), 2u);
}

TEST_F(WizardViewModelTest, AKeyringFailureStoresNothingAndKeepsAnEarlierAttemptsProject)
{
    // The first attempt gets past the keyring and fails in the scan, which leaves an earlier
    // project for the second attempt to preserve.
    fake.scanFailures = 1;
    auto model = filledModel();
    waitFor(model->startScan(*store));
    const auto earlier = model->createdProject();
    ASSERT_TRUE(earlier);

    // The second attempt now fails before any scan. Its error replaces the first one, with the
    // number carried unchanged into the text.
    fake.keychainFailure = std::make_exception_ptr(KeychainError::osError(-25291));
    waitFor(model->startScan(*store));
    EXPECT_EQ(text(model->scanError()), "Keychain error: -25291");
    EXPECT_FALSE(model->scanComplete());
    EXPECT_EQ(model->createdProject(), earlier);
    // Still one: a project whose credentials could not be kept is not left in the store.
    EXPECT_EQ(store->projects().size(), 1u);
    EXPECT_FALSE(model->scanner().isScanning());
}

TEST_F(WizardViewModelTest, AProjectTheStoreRefusesLeavesNoKeyringItemBehind)
{
    {
        // A second connection adds a trigger that aborts each insert into Project. The inner block
        // closes the connection before the scan starts, while the trigger stays in the database
        // file.
        SQLiteDatabase db(storePath(), SQLiteDatabase::OpenMode::existing);
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON Project "
                   "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    auto model = filledModel();
    waitFor(model->startScan(*store));
    ASSERT_TRUE(model->scanError());
    // The message is looked for inside a longer text because the store may add words of its own
    // around it.
    EXPECT_NE(text(model->scanError()).find("disk is full"), std::string::npos)
        << text(model->scanError());
    // The keyring and the store succeed or fail together: when the insert is refused, no
    // credentials remain under an id that no project holds.
    EXPECT_TRUE(fake.keychain.empty());
    EXPECT_FALSE(model->createdProject());
    EXPECT_TRUE(store->projects().empty());
}

TEST_F(WizardViewModelTest, AGraphTheStoreCannotWriteEndsTheAttemptWithTheStoresError)
{
    Gate gate;
    fake.scanGate = &gate;
    auto model = filledModel();
    auto attempt = model->startScan(*store);
    ASSERT_TRUE(model->createdProject());
    {
        // The trigger is added while the scan is held, after the project's row has been inserted.
        // It refuses updates only, so the step that fails is saving the graph.
        SQLiteDatabase db(storePath(), SQLiteDatabase::OpenMode::existing);
        db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON Project "
                   "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    gate.release();
    waitFor(attempt);
    EXPECT_FALSE(model->scanComplete());
    ASSERT_TRUE(model->scanError());
    EXPECT_NE(text(model->scanError()).find("disk is full"), std::string::npos)
        << text(model->scanError());
    // The project in memory must match its row, so it has no graph either. The project itself
    // stays, as the insert had succeeded.
    EXPECT_FALSE(model->createdProject()->infrastructureJSON());
    EXPECT_FALSE(model->infrastructureGraph());
}

TEST_F(WizardViewModelTest, AProjectDeletedDuringItsScanGetsNoGraphAndIsNotHandedOver)
{
    Gate gate;
    fake.scanGate = &gate;
    auto model = filledModel();
    auto attempt = model->startScan(*store);
    const auto project = model->createdProject();
    ASSERT_TRUE(project);
    // Deleted while the scan is held. The local pointer keeps the object alive, so its state can
    // still be examined afterwards.
    store->remove(project);
    gate.release();
    waitFor(attempt);

    EXPECT_FALSE(model->scanComplete());
    EXPECT_EQ(
        text(model->scanError()), "The project was deleted while its first scan was running.");
    // The scan itself succeeds, but its graph is dropped. Saving it would write to a project the
    // user has removed, and the empty store shows that the row was not brought back.
    EXPECT_FALSE(project->infrastructureJSON());
    EXPECT_TRUE(store->projects().empty());
}

TEST_F(WizardViewModelTest, AnActionUnderWayOutlivesItsLastOwnerAndStillLandsItsOutcome)
{
    Gate gate;
    fake.scanGate = &gate;
    auto model = filledModel();
    // Does not own the model and turns null once it is destroyed, which makes the time of
    // destruction visible.
    QPointer<WizardViewModel> watched = model.get();
    auto attempt = model->startScan(*store);
    // Fetched before the reset, since the model can no longer be asked once the test has given up
    // its pointer.
    const auto project = model->createdProject();
    model.reset();
    // Qt carries out deferred deletions when control returns to an event loop, so they are sent by
    // hand here. If the model had been due for deletion after the reset, it would go now and the
    // next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watched);

    gate.release();
    waitFor(attempt);
    // The graph was saved although nobody outside held the model any more.
    EXPECT_TRUE(project->infrastructureJSON());
    // The action's own hold on the model may end a few events later than its future, so deferred
    // deletions are sent again on each try until the model is gone.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
}

} // namespace
