/*
 * Turns the text of a failure into the title, explanation and button of an error card. from()
 * lower-cases the text once and picks a branch: the AWS profile message, then a named AI provider,
 * then AWS for all the rest. Within a branch the rules run from top to bottom and the first match
 * returns, so their order is part of the behaviour. The lower-cased copy serves only for matching;
 * what is shown or copied is the original text.
 */
#include "DesignSystem/DSAlertContent.h"

#include "Platform/UnicodeText.h"

#include <initializer_list>
#include <string_view>

namespace {

using Action = DSAlertContent::PrimaryAction;
using Severity = DSAlertContent::Severity;

struct Provider
{
    const char *name;
    const char *statusHost;
};

// The search is case-sensitive and the text is lower-cased, so a pattern with a capital letter
// would never match.
bool containsAny(const std::string &text, std::initializer_list<std::string_view> patterns)
{
    for (const std::string_view pattern : patterns) {
        if (text.find(pattern) != std::string::npos)
            return true;
    }
    return false;
}

// The first name found decides: a text with both "claude" and "openai" is treated as Anthropic's.
std::optional<Provider> detectProvider(const std::string &t)
{
    if (containsAny(t, {"anthropic", "claude"}))
        return Provider {"Anthropic", DSAlertContent::anthropicStatusHost};
    if (containsAny(t, {"deepseek"}))
        return Provider {"DeepSeek", DSAlertContent::deepSeekStatusHost};
    if (containsAny(t, {"openai"}))
        return Provider {"OpenAI", DSAlertContent::openAIStatusHost};
    return std::nullopt;
}

// An empty callback means the caller cannot retry, and the card then gets no primary button.
std::optional<Action> retryOrNone(const std::function<void()> &onRetry)
{
    if (onRetry)
        return Action {Action::Retry {onRetry}};
    return std::nullopt;
}

// For failures whose text is worth passing on: without a callback the button copies the original
// error instead.
std::optional<Action> retryOrCopy(const std::function<void()> &onRetry, const std::string &input)
{
    if (onRetry)
        return Action {Action::Retry {onRetry}};
    return Action {Action::CopyError {input}};
}

DSAlertContent make(Severity severity, std::string title, std::string body,
    std::optional<std::string> rawError, std::optional<Action> primary)
{
    DSAlertContent content;
    content.severity = severity;
    content.title = std::move(title);
    content.body = std::move(body);
    content.rawError = std::move(rawError);
    content.primary = std::move(primary);
    return content;
}

DSAlertContent providerContent(const Provider &provider, const std::string &t,
    const std::string &input, const std::function<void()> &onRetry)
{
    const std::string p = provider.name;
    // Tested before the rate limit, because both can share a status: "OpenAI (429): you exceeded
    // your current quota" contains "429" too, but gets the credits card. Its button copies the
    // error even when a retry callback was given.
    if (containsAny(t,
            {"credit balance", "insufficient", "(402)", "billing", "quota",
                "exceeded your current quota"})) {
        return make(Severity::error, p + " account is out of credits",
            "Your " + p + " account has no remaining credits or has hit a quota. Add credits in "
                + p + "'s billing console, then retry.",
            input, Action {Action::CopyError {input}});
    }
    // The button leads to Settings, where the key is replaced, and the retry callback goes unused.
    if (containsAny(t,
            {"invalid api key", "incorrect api key", "authentication_error", "authentication error",
                "authentication fails", "(401)", "unauthorized"})) {
        return make(Severity::error, p + " API key was rejected",
            "The " + p
                + " key saved in Settings is invalid or has been revoked. Open Settings to "
                  "paste a fresh one.",
            input, Action {Action::OpenSettings {}});
    }
    if (containsAny(t, {"rate limit", "too many requests", "429"})) {
        return make(Severity::warning, p + " is rate-limiting",
            "Too many requests to " + p + " in a short window. Wait a moment and retry.", input,
            retryOrNone(onRetry));
    }
    if (containsAny(t, {"timed out", "not respond", "network error reaching"})) {
        return make(Severity::error, "Couldn't reach " + p,
            "The " + p + " API didn't respond in time. Check your network / VPN, and check "
                + provider.statusHost + ".",
            input, retryOrNone(onRetry));
    }
    // No rule knows this failure, so its own text serves as the body.
    return make(Severity::error, p + " request failed", input, input, retryOrCopy(onRetry, input));
}

DSAlertContent awsContent(
    const std::string &t, const std::string &input, const std::function<void()> &onRetry)
{
    // The "unauthorized" pattern also stands in the provider rules; a text that names a provider
    // never gets this far, so here it is about AWS credentials.
    if (containsAny(t,
            {"unauthorized", "access denied", "invalid security token", "signaturedoesnotmatch"})) {
        return make(Severity::error, "Credentials were rejected",
            std::string("AWS returned an authorization error. Check the access key and "
                        "secret, and that the IAM user has the read-only policy from ")
                + DSAlertContent::policyAddress + ".",
            input, retryOrCopy(onRetry, input));
    }
    if (containsAny(t, {"-1001", "timed out", "could not connect", "network"})) {
        return make(Severity::error, "Couldn't reach AWS",
            "A connection to the AWS API timed out. Check your network or VPN, then retry.", input,
            retryOrNone(onRetry));
    }
    // The cut-off stem matches both "throttled" and "throttling".
    if (containsAny(t, {"throttl", "rate exceeded", "too many requests"})) {
        return make(Severity::warning, "AWS is throttling requests",
            "Too many API calls in a short window. Wait a moment and retry.", input,
            retryOrNone(onRetry));
    }
    // Both groups must match: "Scan failed" gets this card, while "Request failed" goes on to the
    // last one. A scan error that mentions "timed out" or "throttled" has been caught by the rules
    // above.
    if (containsAny(t, {"scan"}) && containsAny(t, {"fail", "partial"})) {
        return make(Severity::warning, "Scan stopped partway",
            "One or more services couldn't be scanned. The partial results are shown "
            "\u2014 you can retry to fetch the rest.",
            input, retryOrNone(onRetry));
    }
    // The body is already the original text, so no separate raw error is set. The button copies
    // it, whether or not a retry is possible.
    return make(
        Severity::error, "Request failed", input, std::nullopt, Action {Action::CopyError {input}});
}

} // namespace

DSAlertContent DSAlertContent::from(
    const std::string &rawError, const std::function<void()> &onRetry)
{
    // Locale-independent Unicode lower-casing: the patterns are all lower-case ASCII.
    const std::string t = UnicodeText::lowercased(rawError);

    // Must come before the provider search: the message can include a profile's name, and a
    // profile called "claude" would otherwise bring up a provider's card.
    if (containsAny(t, {"couldn't get aws credentials from profile"})) {
        return make(Severity::error, "AWS profile needs attention", rawError, rawError,
            retryOrCopy(onRetry, rawError));
    }
    if (const std::optional<Provider> provider = detectProvider(t))
        return providerContent(*provider, t, rawError, onRetry);
    return awsContent(t, rawError, onRetry);
}
