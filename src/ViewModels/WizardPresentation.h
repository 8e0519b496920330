#pragma once

#include "DesignSystem/DSPill.h"
#include "Models/AWSRegion.h"
#include "Models/AWSServiceType.h"
#include "Models/InfrastructureGraph.h"
#include "Services/AWSProfile.h"
#include "ViewModels/ConnectionTestResult.h"
#include "ViewModels/WizardViewModel.h"

#include <QColor>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the wizard's screens show, decided from the wizard's state without any widget: texts,
// which view and which buttons, the order of the tiles. The widgets only draw it.
namespace WizardPresentation {

// The step indicator's labels and the sheet's fixed sizes, in points.
inline constexpr std::array<std::string_view, 3> stepLabels {"Project", "Credentials", "Scan"};
inline constexpr int sheetWidth = 560;
inline constexpr int maximumStepAreaHeight = 560;
inline constexpr int initialStepHeight = 320;

// The project step.
inline constexpr std::string_view projectTitle = "New AWS project";
inline constexpr std::string_view projectSubtitle
    = "Give your project a name and select the region you want to scan first. You can add more "
      "regions later.";

// One item of the region menu: "US East (N. Virginia) · us-east-1", and "  (opt-in)" for a
// region an account must enable first.
std::string regionMenuTitle(AWSRegion region);
// The closed picker: the region's name and code, or the selection itself when it is no
// region code.
std::string regionLabel(const std::string &selection);
// Shown under the picker for an opt-in region only.
std::optional<std::string> optInHint(const std::string &selection);

// The credentials step.
inline constexpr std::string_view credentialsTitle = "AWS credentials";
std::string_view credentialsExplanation(WizardViewModel::CredentialMode mode);
inline constexpr std::string_view policyLinkTitle = "View minimal IAM policy";
inline constexpr std::string_view noProfilesTitle
    = "No profiles found in ~/.aws/config or ~/.aws/credentials.";
// Spans between backquotes are shown as inline code.
inline constexpr std::string_view noProfilesHelp
    = "Set one up with `aws configure sso` (IAM Identity Center) or `aws configure`, then "
      "refresh. Or switch to Access keys.";
// "dev  ·  IAM Identity Center (SSO)"
std::string profileEntryLabel(const AWSProfile &profile);
// The log-in hint for the selected profile when it is a single sign-on profile.
std::optional<std::string> signInHint(
    const std::vector<AWSProfile> &profiles, const std::string &selectedName);

// The result of the connection test: a pill, and the whole message below it when a failure's
// message is too long for the pill.
inline constexpr std::size_t pillMessageLimit = 60;
struct TestResultDisplay
{
    std::string pillText;
    DSPill::Kind pillKind = DSPill::Kind::good;
    std::optional<std::string> detail;
};
std::optional<TestResultDisplay> testResultDisplay(
    const std::optional<ConnectionTestResult> &result);
// Under the success pill when the write probe could tell neither way.
inline constexpr std::string_view writeAccessUncheckedText = "Write access could not be checked.";

// The write-permission alert.
inline constexpr std::string_view writeAlertTitle = "Write permissions detected";
inline constexpr std::string_view writeAlertMessage
    = "These credentials have write permissions to your AWS account. Nimbrel only needs "
      "read-only access. Use an IAM user with our minimal read-only policy instead.";

// The scan step.
enum class ScanView { running, completed, failed };
ScanView scanView(bool scanComplete, bool hasError);
// Whether the step starts a scan as it comes on screen.
bool startsScanOnAppearance(bool scanComplete, bool hasError, bool isScanning);
// "56%" for 0.57: the share truncated toward zero.
std::string percentage(double progress);
// The accent bar's width, never less than a 4-point stub.
double barFillWidth(double availableWidth, double progress);
struct ServiceTile
{
    std::string label;
    int count = 0;
    QColor color;
};
// One tile per counted kind, in the character order of the kinds' labels, in the colour of
// the kind's category.
std::vector<ServiceTile> serviceTiles(const std::map<AWSServiceType, int> &counts);
// "<n> resources discovered", n the distinct resources of the graph.
std::string resourcesDiscovered(const InfrastructureGraph &graph);

// The sheet's step indicator and footer.
enum class StepMarker { upcoming, active, done };
StepMarker stepMarker(int index, int currentStep);
enum class FooterButton { none, cancel, back, continueButton, done };
struct FooterLayout
{
    // Either the step text or, on the credentials step, the keyring note.
    bool showsKeyringNote = false;
    std::string stepText;
    FooterButton first = FooterButton::none;
    FooterButton second = FooterButton::none;
};
FooterLayout footerLayout(int currentStep, bool isScanning);
inline constexpr std::string_view keyringNote = "Stored in the desktop keyring";
// The step area's height for a step measured at `stepHeight`: taller steps scroll.
int stepAreaHeight(int stepHeight);

} // namespace WizardPresentation
