/*
 * Turns the wizard's state into what its screens draw: texts, pill and tile colours, step markers,
 * footer buttons and sizes. The functions are free functions that keep nothing between calls, so a
 * screen gets a fresh answer by calling again with the current values. Percentage and bar width
 * share one clamping step, so a stray progress value cannot break either of them. Steps are
 * counted from zero here and from one in the text the user reads.
 */
#include "ViewModels/WizardPresentation.h"

#include "DesignSystem/CategoryColor.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace WizardPresentation {

std::string regionMenuTitle(AWSRegion region)
{
    std::string title = std::string(displayName(region)) + " · " + std::string(rawValue(region));
    if (isOptIn(region))
        title += "  (opt-in)";
    return title;
}

std::string regionLabel(const std::string &selection)
{
    const auto region = fromRawValue<AWSRegion>(selection);
    if (!region)
        return selection;
    return std::string(displayName(*region)) + " · " + std::string(rawValue(*region));
}

std::optional<std::string> optInHint(const std::string &selection)
{
    const auto region = fromRawValue<AWSRegion>(selection);
    // The lookup is tested first, since isOptIn needs a region: an unknown code and an ordinary
    // region both end without a hint.
    if (!region || !isOptIn(*region))
        return std::nullopt;
    return std::string(displayName(*region))
        + " is an opt-in region. Make sure it's enabled in your AWS account (Account → AWS "
          "Regions).";
}

std::string_view credentialsExplanation(WizardViewModel::CredentialMode mode)
{
    switch (mode) {
    case WizardViewModel::CredentialMode::profile:
        return "Use a profile from your AWS config: IAM Identity Center (SSO), AssumeRole or "
               "keys. Nothing secret is stored; short-lived credentials are fetched at scan "
               "time.";
    case WizardViewModel::CredentialMode::keys:
        return "Paste an access key pair for a read-only IAM user. Attach our minimal policy: "
               "metadata-only List/Describe/Get calls, no data reads, no writes.";
    }
    // Covers a value outside the two modes; a new mode needs its own case above, or its
    // explanation is blank.
    return {};
}

std::string profileEntryLabel(const AWSProfile &profile)
{
    return profile.name + "  ·  " + std::string(rawValue(profile.kind));
}

std::optional<std::string> signInHint(
    const std::vector<AWSProfile> &profiles, const std::string &selectedName)
{
    const auto selected = std::find_if(profiles.begin(), profiles.end(),
        [&](const AWSProfile &profile) { return profile.name == selectedName; });
    // A name that is not in the list gives end(), which must be ruled out before the kind is read.
    if (selected == profiles.end() || selected->kind != AWSProfile::Kind::sso)
        return std::nullopt;
    return "SSO sessions expire. If the test fails, run `aws sso login --profile " + selected->name
        + "` in a terminal and try again.";
}

std::optional<TestResultDisplay> testResultDisplay(
    const std::optional<ConnectionTestResult> &result)
{
    if (!result)
        return std::nullopt;
    // A success message stays whole in the pill whatever its length; the limit below applies to
    // failures.
    if (result->isSuccess())
        return TestResultDisplay {"✓ " + result->message, DSPill::Kind::good, std::nullopt};
    // Counted as the user sees characters, so accented letters count once.
    if (UnicodeText::graphemeCount(result->message) <= pillMessageLimit)
        return TestResultDisplay {"✕ " + result->message, DSPill::Kind::crit, std::nullopt};
    // A failure of 60 characters still fits the pill; one of 61 moves to the detail line under a
    // fixed text. The leading mark is not counted.
    return TestResultDisplay {"✕ Connection failed", DSPill::Kind::crit, result->message};
}

ScanView scanView(bool scanComplete, bool hasError)
{
    // Completion wins should both flags be set.
    if (scanComplete)
        return ScanView::completed;
    if (hasError)
        return ScanView::failed;
    return ScanView::running;
}

bool startsScanOnAppearance(bool scanComplete, bool hasError, bool isScanning)
{
    // A failed scan is not repeated merely because the step is shown again.
    return !scanComplete && !hasError && !isScanning;
}

namespace {

// The scanner keeps its progress within 0...1; anything else is shown as the nearest end.
double clampedProgress(double progress)
{
    // NaN would pass through std::clamp unchanged, and converting it to int in percentage() is
    // undefined. Infinities give 0 here too.
    if (!std::isfinite(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

} // namespace

std::string percentage(double progress)
{
    // The clamp keeps the cast within 0 to 100. Truncation means 0.999 reads 99%, so the text does
    // not claim the end early.
    return std::to_string(static_cast<int>(clampedProgress(progress) * 100.0)) + "%";
}

double barFillWidth(double availableWidth, double progress)
{
    // With 200 points available, 0.5 fills 100 points, while 0.01 would fill 2 and is raised to 4.
    // A progress of 0 shows the stub as well.
    return std::max(availableWidth * clampedProgress(progress), 4.0);
}

std::vector<ServiceTile> serviceTiles(const std::map<AWSServiceType, int> &counts)
{
    std::vector<ServiceTile> tiles;
    tiles.reserve(counts.size());
    // A kind counted as 0 gets a tile too. The map runs in the order of its keys, hence the sort
    // by label afterwards.
    for (const auto &[kind, count] : counts)
        tiles.push_back({std::string(rawValue(kind)), count, categoryColor(category(kind))});
    // UTF-8 byte order is the order of the characters' scalar values: capitals first.
    std::sort(tiles.begin(), tiles.end(),
        [](const ServiceTile &lhs, const ServiceTile &rhs) { return lhs.label < rhs.label; });
    return tiles;
}

std::string resourcesDiscovered(const InfrastructureGraph &graph)
{
    return std::to_string(graph.resources.size()) + " resources discovered";
}

StepMarker stepMarker(int index, int currentStep)
{
    if (index < currentStep)
        return StepMarker::done;
    if (index == currentStep)
        return StepMarker::active;
    return StepMarker::upcoming;
}

FooterLayout footerLayout(int currentStep, bool isScanning)
{
    FooterLayout layout;
    layout.showsKeyringNote = currentStep == 1;
    // Step 0 reads "Step 1 of 3" and step 2 "Step 3 of 3"; on step 1 the text stays empty because
    // the note takes its place.
    if (!layout.showsKeyringNote)
        layout.stepText = "Step " + std::to_string(currentStep + 1) + " of 3";
    // The first step returns before isScanning is considered, so its cancel button does not depend
    // on a scan.
    if (currentStep <= 0) {
        layout.first = FooterButton::cancel;
        layout.second = FooterButton::continueButton;
        return layout;
    }
    // Withheld while a scan runs, so the buttons never leave the scan step mid-scan.
    layout.first = isScanning ? FooterButton::none : FooterButton::back;
    layout.second = currentStep == 1 ? FooterButton::continueButton : FooterButton::done;
    return layout;
}

int stepAreaHeight(int stepHeight)
{
    return std::min(stepHeight, maximumStepAreaHeight);
}

} // namespace WizardPresentation
