/*
 * Checks the pure functions that turn wizard state into display values: region and profile labels,
 * hints, pills, progress figures, service tiles, stepper markers and footer buttons. The tests
 * share no fixture and build their own inputs, mostly as tables of cases, so they can run in any
 * order. Texts are compared byte for byte, including the middle dots and the doubled spaces, so a
 * change of wording has to be made here as well.
 */
#include "ViewModels/WizardPresentation.h"

#include "DesignSystem/CategoryColor.h"
#include "DesignSystem/Color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace WP = WizardPresentation;

TEST(WizardPresentation, RegionMenuListsEveryRegionWithItsCodeAndMarksTheOptInOnes)
{
    // Counted from isOptIn while looping, so the totals below pin that function as well as the
    // title text.
    int marked = 0;
    for (const auto region : allCases<AWSRegion>()) {
        const std::string title = WP::regionMenuTitle(region);
        SCOPED_TRACE(title);
        const std::string plain
            = std::string(displayName(region)) + " · " + std::string(rawValue(region));
        if (isOptIn(region)) {
            ++marked;
            EXPECT_EQ(title, plain + "  (opt-in)");
        } else {
            EXPECT_EQ(title, plain);
        }
    }
    // Both totals are written out by hand. Adding a region to the enum means raising 34, and also
    // 17 if the region is opt-in.
    EXPECT_EQ(allCases<AWSRegion>().size(), 34u);
    EXPECT_EQ(marked, 17);
    EXPECT_EQ(
        WP::regionMenuTitle(AWSRegion::afSouth1), "Africa (Cape Town) · af-south-1  (opt-in)");
}

TEST(WizardPresentation, ClosedPickerAndHintFollowTheSelection)
{
    // One selection string with the closed picker's label and the hint expected for it.
    struct Case
    {
        std::string selection;
        std::string label;
        std::optional<std::string> hint;
    };
    // A string that matches no region code is shown as it stands and gets no hint. The match is
    // case-sensitive, which is why "US-EAST-1" stays raw while "us-east-1" gains its display name.
    const std::vector<Case> cases = {
        {"us-east-1", "US East (N. Virginia) · us-east-1", std::nullopt},
        // The closed picker never carries the marker: the hint says it.
        {"af-south-1", "Africa (Cape Town) · af-south-1",
            "Africa (Cape Town) is an opt-in region. Make sure it's enabled in your AWS account "
            "(Account → AWS Regions)."},
        {"mars-north-1", "mars-north-1", std::nullopt},
        {"US-EAST-1", "US-EAST-1", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(WP::regionLabel(c.selection), c.label);
        EXPECT_EQ(WP::optInHint(c.selection), c.hint);
    }
}

TEST(WizardPresentation, ResultPillShortensOnlyFailuresLongerThanSixtyCharacters)
{
    // Sits exactly on the limit: sixty characters stay in the pill, and the extra "y" in a later
    // case moves the whole message into the detail.
    const std::string sixty(60, 'x');
    // 60 characters, 120 bytes: "é" written as e and a combining accent.
    std::string accented;
    // Each turn adds two code points, three bytes in UTF-8. The 60 visible characters therefore
    // end as 120 code points and 180 bytes, and this stays unshortened only if combined characters
    // are what is counted.
    for (int i = 0; i < 60; ++i)
        accented += "e\u0301";
    // 11 + 100 + 9 = 120 characters, twice the limit, to show that a success keeps its full text
    // whatever its length.
    const std::string longSuccess = "Connected (" + std::string(100, '9') + " regions)";
    struct Case
    {
        std::optional<ConnectionTestResult> result;
        std::optional<WP::TestResultDisplay> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {ConnectionTestResult::success(longSuccess),
            WP::TestResultDisplay {"✓ " + longSuccess, DSPill::Kind::good, std::nullopt}},
        {ConnectionTestResult::failure(sixty),
            WP::TestResultDisplay {"✕ " + sixty, DSPill::Kind::crit, std::nullopt}},
        {ConnectionTestResult::failure(sixty + "y"),
            WP::TestResultDisplay {"✕ Connection failed", DSPill::Kind::crit, sixty + "y"}},
        {ConnectionTestResult::failure(accented),
            WP::TestResultDisplay {"✕ " + accented, DSPill::Kind::crit, std::nullopt}},
    };
    for (const auto &c : cases) {
        const auto display = WP::testResultDisplay(c.result);
        // Must be fatal: the comparisons further down dereference both optionals, and a mismatch
        // would leave one of them empty.
        ASSERT_EQ(display.has_value(), c.expected.has_value());
        if (!display)
            continue;
        SCOPED_TRACE(display->pillText);
        EXPECT_EQ(display->pillText, c.expected->pillText);
        EXPECT_EQ(display->pillKind, c.expected->pillKind);
        EXPECT_EQ(display->detail, c.expected->detail);
    }
}

TEST(WizardPresentation, ProfileEntriesAndTheSignInHint)
{
    const std::vector<AWSProfile> profiles = {
        {"default", AWSProfile::Kind::keys, std::nullopt},
        {"corp & co", AWSProfile::Kind::sso, std::nullopt},
        {"ops", AWSProfile::Kind::assumeRole, std::nullopt},
    };
    EXPECT_EQ(WP::profileEntryLabel(profiles[1]), "corp & co  ·  IAM Identity Center (SSO)");
    // A kind with no description of its own falls back to the plain word "Profile".
    EXPECT_EQ(WP::profileEntryLabel({"x", AWSProfile::Kind::unknown, {}}), "x  ·  Profile");

    EXPECT_EQ(WP::signInHint(profiles, "corp & co"),
        "SSO sessions expire. If the test fails, run `aws sso login --profile corp & co` in a "
        "terminal and try again.");
    // A hint needs a listed SSO profile with exactly the selected name. "ops" is listed but
    // assumes a role, "Corp & Co" differs in case, and the last call has no profiles to search.
    EXPECT_EQ(WP::signInHint(profiles, "ops"), std::nullopt);
    EXPECT_EQ(WP::signInHint(profiles, "Corp & Co"), std::nullopt);
    EXPECT_EQ(WP::signInHint({}, ""), std::nullopt);
}

TEST(WizardPresentation, ScanStepViewAndItsStartCondition)
{
    EXPECT_EQ(WP::scanView(false, false), WP::ScanView::running);
    EXPECT_EQ(WP::scanView(false, true), WP::ScanView::failed);
    // When both flags are set the first one wins, so a completed scan is not shown as failed.
    EXPECT_EQ(WP::scanView(true, true), WP::ScanView::completed);
    // Each of the three flags is enough on its own to stop the automatic start, so the other
    // checks raise them one at a time.
    EXPECT_TRUE(WP::startsScanOnAppearance(false, false, false));
    EXPECT_FALSE(WP::startsScanOnAppearance(true, false, false));
    EXPECT_FALSE(WP::startsScanOnAppearance(false, true, false));
    EXPECT_FALSE(WP::startsScanOnAppearance(false, false, true));
}

TEST(WizardPresentation, PercentageTruncatesAndTheBarKeepsAStub)
{
    struct Case
    {
        double progress;
        const char *text;
        double width;
    };
    // The bar is 400 wide and has a floor of 4. A progress of 0.005 would give 400 * 0.005 = 2 and
    // is raised to 4, while 0.57 gives 228 directly. NaN counts as zero, and 1.5 is held at the
    // full width.
    const std::vector<Case> cases = {
        {0, "0%", 4},
        {0.005, "0%", 4},
        // 0.57 * 100 is 56.99999999999999 in binary floating point.
        {0.57, "56%", 228},
        {0.95, "95%", 380},
        {1.0, "100%", 400},
        {std::nan(""), "0%", 4},
        {1.5, "100%", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(WP::percentage(c.progress), c.text);
        EXPECT_DOUBLE_EQ(WP::barFillWidth(400, c.progress), c.width);
    }
}

TEST(WizardPresentation, TilesSortByLabelCharacterByCharacterInCategoryColours)
{
    const std::map<AWSServiceType, int> counts = {
        {AWSServiceType::eks, 1},
        {AWSServiceType::ecsService, 2},
        {AWSServiceType::elastiCache, 1},
        {AWSServiceType::emr, 1},
        {AWSServiceType::internetGateway, 3},
        {AWSServiceType::iamRole, 9},
        {AWSServiceType::kinesis, 1},
        {AWSServiceType::kms, 4},
        {AWSServiceType::secretsManager, 1},
        {AWSServiceType::sqs, 2},
        {AWSServiceType::s3, 0},
    };
    // The counts arrive in the enum's order because they sit in a map, so the order of the labels
    // has to come from a sort inside serviceTiles.
    std::vector<std::string> labels;
    for (const auto &tile : WP::serviceTiles(counts))
        labels.push_back(tile.label);
    // Capitals sort before small letters: "EMR Cluster" precedes "ElastiCache" because M comes
    // before l, and "SQS" precedes "Secret" for the same reason. A locale-aware or case-blind sort
    // would fail here.
    EXPECT_EQ(labels,
        (std::vector<std::string> {"ECS Service", "EKS", "EMR Cluster", "ElastiCache", "IAM Role",
            "Internet Gateway", "KMS Key", "Kinesis Stream", "S3", "SQS", "Secret"}));

    // S3 has a count of zero and still gets a tile, so a service that was looked for and not found
    // remains visible.
    const auto tiles = WP::serviceTiles(
        {{AWSServiceType::s3, 0}, {AWSServiceType::elb, 2}, {AWSServiceType::ecsCluster, 1}});
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].label, "ECS Cluster");
    EXPECT_EQ(tiles[0].color, Color::dsCompute);
    EXPECT_EQ(tiles[1].label, "Load Balancer");
    EXPECT_EQ(tiles[1].color, Color::dsNet);
    EXPECT_EQ(tiles[2].label, "S3");
    EXPECT_EQ(tiles[2].count, 0);
    EXPECT_EQ(tiles[2].color, Color::dsStorage);
    EXPECT_TRUE(WP::serviceTiles({}).empty());

    // Several categories share a colour, so these are checked directly rather than through a tile.
    EXPECT_EQ(categoryColor(ServiceCategory::caching), Color::dsStorage);
    EXPECT_EQ(categoryColor(ServiceCategory::management), Color::dsSecurity);
    EXPECT_EQ(categoryColor(ServiceCategory::contentDelivery), Color::dsNet);
    EXPECT_EQ(categoryColor(ServiceCategory::integration), Color::dsIntegration);
}

TEST(WizardPresentation, DiscoveredCountIsTheGraphsDistinctResources)
{
    InfrastructureGraph graph;
    graph.resources.insert({"vpc-1", AWSServiceType::vpc, "a", {}, std::nullopt, {}});
    EXPECT_EQ(WP::resourcesDiscovered(graph), "1 resources discovered");
    // Same id and type under another name: the set keeps the first entry, so the total does not
    // grow. The next insert brings it to 2.
    graph.resources.insert({"vpc-1", AWSServiceType::vpc, "again", {}, std::nullopt, {}});
    graph.resources.insert({"sg-1", AWSServiceType::securityGroup, "b", {}, std::nullopt, {}});
    EXPECT_EQ(WP::resourcesDiscovered(graph), "2 resources discovered");
}

TEST(WizardPresentation, StepperAndFooterFollowTheStepAndTheScan)
{
    using WP::StepMarker;
    // The first argument is the step being drawn and the second the current step: lower is done,
    // equal is active, higher is upcoming.
    EXPECT_EQ(WP::stepMarker(0, 0), StepMarker::active);
    EXPECT_EQ(WP::stepMarker(1, 0), StepMarker::upcoming);
    EXPECT_EQ(WP::stepMarker(0, 2), StepMarker::done);
    EXPECT_EQ(WP::stepMarker(1, 2), StepMarker::done);
    EXPECT_EQ(WP::stepMarker(2, 2), StepMarker::active);

    using B = WP::FooterButton;
    struct Case
    {
        int step;
        bool scanning;
        bool note;
        std::string text;
        B first;
        B second;
    };
    // Steps count from 0 but read from 1, so step 2 gives "Step 3 of 3". The middle step shows the
    // keyring note in place of that text, and a running scan takes away the back button while
    // leaving the second button's kind alone.
    const std::vector<Case> cases = {
        {0, false, false, "Step 1 of 3", B::cancel, B::continueButton},
        {1, false, true, "", B::back, B::continueButton},
        {1, true, true, "", B::none, B::continueButton},
        {2, false, false, "Step 3 of 3", B::back, B::done},
        {2, true, false, "Step 3 of 3", B::none, B::done},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + (c.scanning ? " scanning" : ""));
        const auto layout = WP::footerLayout(c.step, c.scanning);
        EXPECT_EQ(layout.showsKeyringNote, c.note);
        EXPECT_EQ(layout.stepText, c.text);
        EXPECT_EQ(layout.first, c.first);
        EXPECT_EQ(layout.second, c.second);
    }

    // A height of 700 is brought down to 560, while 300 passes through unchanged.
    EXPECT_EQ(WP::stepAreaHeight(WP::initialStepHeight), 320);
    EXPECT_EQ(WP::stepAreaHeight(700), 560);
    EXPECT_EQ(WP::stepAreaHeight(300), 300);
}

} // namespace
