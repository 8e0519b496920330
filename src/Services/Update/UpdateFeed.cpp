/*
 * Asks the update feed whether there is a newer release and decides how versions compare. check()
 * takes the address from feedURL(), fetches and parses the manifest, and returns it only if
 * isNewer() ranks it above the running version and the system is recent enough. Versions are
 * compared through split(), which never rejects a text: a piece that isn't a number counts as 0.
 */
#include "Services/Update/UpdateService.h"

#include "AWS/Endpoint.h"
#include "Platform/ApplicationBundle.h"
#include "Platform/UnicodeText.h"
#include "Services/Update/UpdateTransport.h"

#include <QString>
#include <QUrl>

#include <sys/utsname.h>

#include <charconv>
#include <cstdlib>

namespace {

constexpr std::chrono::seconds feedInactivity {30};
// A feed is a few hundred bytes; this only stops a runaway answer.
constexpr std::size_t maxFeedBytes = std::size_t(1) << 20;

// 2.1.0-rc.1 is held as the numbers 2, 1, 0 and the text rc.1; pre is unset when there is no such
// suffix.
struct VersionParts
{
    std::vector<std::int64_t> numbers;
    std::optional<std::string> pre;
};

// A decimal signed 64-bit number with an optional sign and nothing else; 0 otherwise.
std::int64_t numberOrZero(std::string_view piece)
{
    std::string_view digits = piece;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // This also refuses a second sign: for +-5 the remaining -5 would otherwise be accepted by
    // from_chars.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    // Parsed with the sign so that the most negative number is in range.
    std::string text = negative ? "-" + std::string(digits) : std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits, such as 9223372036854775808, is reported as out of range and
    // becomes 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Surrounding white space and one leading v are dropped, so v1.2-beta-3 gives the numbers 1 and 2
// and the text beta-3.
VersionParts split(std::string_view text)
{
    std::string trimmed = UnicodeText::trimmed(text);
    std::string_view rest = trimmed;
    if (rest.starts_with('v'))
        rest.remove_prefix(1);

    // At most two pieces at hyphens, leading hyphens skipped; the second piece keeps any
    // further hyphens.
    while (rest.starts_with('-'))
        rest.remove_prefix(1);
    VersionParts parts;
    const std::size_t hyphen = rest.find('-');
    const std::string_view core = rest.substr(0, hyphen);
    // A hyphen with nothing after it sets no suffix, so 1.2- compares like 1.2.
    if (hyphen != std::string_view::npos && hyphen + 1 < rest.size())
        parts.pre = std::string(rest.substr(hyphen + 1));

    std::size_t start = 0;
    while (start <= core.size()) {
        // For the last piece find gives npos, which min turns into the length; start then passes
        // the end and the loop stops. Empty pieces are dropped, so 1..2 reads as 1 and 2.
        const std::size_t end = std::min(core.find('.', start), core.size());
        if (end > start)
            parts.numbers.push_back(numberOrZero(core.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<std::string> UpdateService::currentVersion()
{
    return plistValue("CFBundleShortVersionString", ApplicationBundle::mainBundlePath());
}

// Accepts https with a host, http only to this computer, and file addresses that name no other
// host. Both the feed address and the manifest's download address pass through here.
bool UpdateService::isAllowedAddress(std::string_view text)
{
    const QUrl url(QString::fromUtf8(text.data(), qsizetype(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return !url.host().isEmpty();
    if (scheme == QStringLiteral("http"))
        return AWS::isLoopbackHost(url.host().toStdString());
    if (scheme == QStringLiteral("file"))
        return (url.host().isEmpty() || url.host() == QStringLiteral("localhost"))
            && !url.path().isEmpty();
    return false;
}

std::optional<std::string> UpdateService::feedURL()
{
    const char *variable = std::getenv("NIMBREL_UPDATE_FEED");
    // A variable that is set but empty counts as unset, and the built-in host is used.
    const std::string chosen = variable != nullptr && *variable != '\0'
        ? std::string(variable)
        : "https://" + updateHost() + "/updates/latest.json";
    if (!isAllowedAddress(chosen))
        return std::nullopt;
    return chosen;
}

// The kernel release as three numbers, filled up with zeros: 6.8-generic gives 6.8.0. If uname
// fails, the answer is 0.0.0.
std::string UpdateService::systemVersion()
{
    struct utsname names
    { };
    std::int64_t numbers[3] = {0, 0, 0};
    if (::uname(&names) == 0) {
        // "6.1.0-18-amd64": the leading numbers, at most three.
        std::string_view release = names.release;
        release = release.substr(0, release.find_first_not_of("0123456789."));
        std::size_t index = 0;
        std::size_t start = 0;
        while (index < 3 && start < release.size()) {
            const std::size_t end = std::min(release.find('.', start), release.size());
            numbers[index++] = numberOrZero(release.substr(start, end - start));
            start = end + 1;
        }
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "."
        + std::to_string(numbers[2]);
}

// An empty result means there is nothing newer. A newer release that this system is too old for
// throws instead, so the user learns why it isn't offered.
std::optional<UpdateManifest> UpdateService::check(const std::string &current)
{
    const std::optional<std::string> url = feedURL();
    if (!url)
        throw UpdateError("The update address is not valid.");

    UpdateTransport::Answer answer;
    try {
        answer = UpdateTransport::fetch(*url, feedInactivity, maxFeedBytes);
    } catch (const UpdateTransport::TransportError &failure) {
        throw UpdateError(std::string("Couldn't reach the update server: ") + failure.what());
    }
    if (answer.status && *answer.status != 200)
        throw UpdateError(
            "The update server answered with status " + std::to_string(*answer.status) + ".");

    const std::optional<UpdateManifest> manifest = UpdateManifest::fromJSON(answer.body);
    if (!manifest)
        throw UpdateError("The update information is not valid.");
    if (!isNewer(manifest->version, current))
        return std::nullopt;
    if (manifest->minimumMacOS) {
        const std::string system = systemVersion();
        // Despite the member's name, the minimum is compared with the kernel release from
        // systemVersion(). This comes after the version check, so an up-to-date user never sees
        // the message.
        if (isNewer(*manifest->minimumMacOS, system))
            throw UpdateError("Nimbrel " + manifest->version + " needs Linux "
                + *manifest->minimumMacOS + " or later (this computer has " + system + ").");
    }
    return manifest;
}

bool UpdateService::isNewer(std::string_view a, std::string_view b)
{
    VersionParts left = split(a);
    VersionParts right = split(b);
    const std::size_t length = std::max(left.numbers.size(), right.numbers.size());
    // The shorter list is filled up with zeros, so 1.2 and 1.2.0 are equal and neither is newer.
    left.numbers.resize(length, 0);
    right.numbers.resize(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        if (left.numbers[i] != right.numbers[i])
            return left.numbers[i] > right.numbers[i];
    }
    // With equal numbers, a release ranks above its own pre-releases: 2.0 is newer than 2.0-rc.1,
    // but not newer than 2.0.
    if (!left.pre)
        return right.pre.has_value();
    if (!right.pre)
        return false;
    // Plain character order: rc.10 sorts before rc.2.
    return *left.pre > *right.pre;
}
