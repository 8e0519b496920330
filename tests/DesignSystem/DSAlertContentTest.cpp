#include "DesignSystem/DSAlertContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Severity = DSAlertContent::Severity;

enum class Primary { none, retry, copyError, openSettings };

struct Case
{
    const char *why;
    std::string input;
    bool withRetry;
    Severity severity;
    std::string title;
    // Empty: the body is the input itself.
    std::string body;
    bool hasRaw;
    Primary primary;
};

std::string creditsBody(const std::string &p)
{
    return "Your " + p + " account has no remaining credits or has hit a quota. Add credits in " + p
        + "'s billing console, then retry.";
}

std::string keyBody(const std::string &p)
{
    return "The " + p
        + " key saved in Settings is invalid or has been revoked. Open Settings to paste a fresh "
          "one.";
}

std::string rateBody(const std::string &p)
{
    return "Too many requests to " + p + " in a short window. Wait a moment and retry.";
}

std::string reachBody(const std::string &p, const std::string &host)
{
    return "The " + p + " API didn't respond in time. Check your network / VPN, and check " + host
        + ".";
}

const std::string credentialsBody
    = "AWS returned an authorization error. Check the access key and secret, and that the IAM "
      "user has the read-only policy from nimbrel.app/iam-policy.json.";
const std::string aWSReachBody
    = "A connection to the AWS API timed out. Check your network or VPN, then retry.";
const std::string throttleBody = "Too many API calls in a short window. Wait a moment and retry.";
const std::string partialBody = "One or more services couldn't be scanned. The partial results "
                                 "are shown \u2014 you can retry to fetch the rest.";

// clang-format off
const std::vector<Case> cases = {
    // Rule 1 comes before provider detection.
    {"profile rule wins over a provider name", "Couldn't get AWS credentials from profile 'dev' (openai 429)", true,
     Severity::error, "AWS profile needs attention", "", true, Primary::retry},
    {"profile rule without retry copies", "couldn't get aws credentials from profile x", false,
     Severity::error, "AWS profile needs attention", "", true, Primary::copyError},

    // Provider precedence: Anthropic/Claude, then DeepSeek, then OpenAI.
    {"claude and openai is Anthropic's", "Claude ran out of output tokens (OpenAI-style limit)", true,
     Severity::error, "Anthropic request failed", "", true, Primary::retry},
    {"deepseek and openai is DeepSeek's", "DeepSeek API: openai-compatible endpoint returned 500", false,
     Severity::error, "DeepSeek request failed", "", true, Primary::copyError},

    // Credits before key before rate.
    {"quota beats 429 and 401", "OpenAI API (429): You exceeded your current quota (401)", true,
     Severity::error, "OpenAI account is out of credits", creditsBody("OpenAI"), true, Primary::copyError},
    {"402 status", "DeepSeek API (402): Insufficient Balance", true,
     Severity::error, "DeepSeek account is out of credits", creditsBody("DeepSeek"), true, Primary::copyError},
    {"billing", "Anthropic: billing problem", false,
     Severity::error, "Anthropic account is out of credits", creditsBody("Anthropic"), true, Primary::copyError},
    {"key beats rate", "OpenAI API (401): Incorrect API key provided; rate limit", true,
     Severity::error, "OpenAI API key was rejected", keyBody("OpenAI"), true, Primary::openSettings},
    {"provider unauthorized never reaches AWS rules", "claude: Unauthorized", false,
     Severity::error, "Anthropic API key was rejected", keyBody("Anthropic"), true, Primary::openSettings},
    {"authentication_error code", "{\"type\":\"authentication_error\"} anthropic", true,
     Severity::error, "Anthropic API key was rejected", keyBody("Anthropic"), true, Primary::openSettings},
    {"capital RATE LIMIT still matches", "OpenAI API: RATE LIMIT reached", true,
     Severity::warning, "OpenAI is rate-limiting", rateBody("OpenAI"), true, Primary::retry},
    {"429 inside a longer number, no retry", "OpenAI API: request 14290 failed", false,
     Severity::warning, "OpenAI is rate-limiting", rateBody("OpenAI"), true, Primary::none},
    {"provider time-out", "DeepSeek API did not respond within 180 seconds.", true,
     Severity::error, "Couldn't reach DeepSeek", reachBody("DeepSeek", DSAlertContent::deepSeekStatusHost), true, Primary::retry},
    {"provider network failure, no retry", "Network error reaching Anthropic API: offline", false,
     Severity::error, "Couldn't reach Anthropic", reachBody("Anthropic", DSAlertContent::anthropicStatusHost), true, Primary::none},
    {"missing-key message", "No API key saved for OpenAI. Add it in Settings \u2192 AI Provider.", true,
     Severity::error, "OpenAI request failed", "", true, Primary::retry},

    // The providers' own failure texts. Claude's failures carry "Anthropic API: " before the
    // service's message, so an HTTP failure lands on Anthropic's rows, not the AWS-side ones.
    {"Claude 401", "API error (401): Anthropic API: invalid x-api-key", true,
     Severity::error, "Anthropic API key was rejected", keyBody("Anthropic"), true, Primary::openSettings},
    {"Claude unauthorized", "API error (403): Anthropic API: Unauthorized", true,
     Severity::error, "Anthropic API key was rejected", keyBody("Anthropic"), true, Primary::openSettings},
    {"Claude rate limit", "API error (429): Anthropic API: Number of request tokens has exceeded your per-minute rate limit", true,
     Severity::warning, "Anthropic is rate-limiting", rateBody("Anthropic"), true, Primary::retry},
    {"Claude server page", "API error (500): Anthropic API: <html><body>Internal Server Error</body></html>", true,
     Severity::error, "Anthropic request failed", "", true, Primary::retry},
    {"Claude network failure", "API error (7): Network error reaching Anthropic API: Could not connect to api.anthropic.com:443: Couldn't connect to server", true,
     Severity::error, "Couldn't reach Anthropic", reachBody("Anthropic", DSAlertContent::anthropicStatusHost), true, Primary::retry},
    {"Claude time-out", "API error (-1): Anthropic API (api.anthropic.com) did not respond within 90 seconds. The service may be slow, your network may be blocking the domain, or the request is unusually large. Check status.anthropic.com.", true,
     Severity::error, "Couldn't reach Anthropic", reachBody("Anthropic", DSAlertContent::anthropicStatusHost), true, Primary::retry},
    {"Claude output limit", "API error (200): Claude ran out of output tokens mid-response. Your infrastructure is larger than the v1.1 fixed limit can describe in one pass. Try the OpenAI API provider, or wait for the v1.2 model/token picker.", true,
     Severity::error, "Anthropic request failed", "", true, Primary::retry},
    {"OpenAI time-out", "API error (-1): OpenAI API (api.openai.com) did not respond within 180 seconds. The service may be slow, or your network may be blocking the domain. Check status.openai.com.", true,
     Severity::error, "Couldn't reach OpenAI", reachBody("OpenAI", DSAlertContent::openAIStatusHost), true, Primary::retry},
    {"DeepSeek 401", "API error (401): DeepSeek API: Authentication Fails, Your api key: ****abcd is invalid", true,
     Severity::error, "DeepSeek API key was rejected", keyBody("DeepSeek"), true, Primary::openSettings},
    {"missing Claude key", "No Anthropic API key saved. Go to Settings \u2192 Claude API and paste your `sk-ant-\u2026` key.", true,
     Severity::error, "Anthropic request failed", "", true, Primary::retry},
    {"missing DeepSeek key", "No DeepSeek API key saved. Go to Settings \u2192 DeepSeek API and paste your `sk-\u2026` key.", true,
     Severity::error, "DeepSeek request failed", "", true, Primary::retry},
    {"locked keyring before the request", "API error (-25308): Keychain read failed (OSStatus -25308)", true,
     Severity::error, "Request failed", "", false, Primary::copyError},
    {"not configured names no provider", "AI provider is not configured. Go to Settings to set up your AI connection.", true,
     Severity::error, "Request failed", "", false, Primary::copyError},

    // Without a provider: the AWS-side rules, in order.
    {"unauthorized", "API error (403): Unauthorized", true,
     Severity::error, "Credentials were rejected", credentialsBody, true, Primary::retry},
    {"signature, no retry copies", "SignatureDoesNotMatch: the request signature", false,
     Severity::error, "Credentials were rejected", credentialsBody, true, Primary::copyError},
    {"credentials beat reach", "Access denied while the network was timed out", true,
     Severity::error, "Credentials were rejected", credentialsBody, true, Primary::retry},
    {"-1001", "NSURLErrorDomain -1001", false,
     Severity::error, "Couldn't reach AWS", aWSReachBody, true, Primary::none},
    {"any mention of network", "API error (500): network partition; throttled", true,
     Severity::error, "Couldn't reach AWS", aWSReachBody, true, Primary::retry},
    {"throttl matches throttling", "Throttling: Rate exceeded", false,
     Severity::warning, "AWS is throttling requests", throttleBody, true, Primary::none},
    {"scanner + failed", "The scanner failed on Glue", true,
     Severity::warning, "Scan stopped partway", partialBody, true, Primary::retry},
    {"scan without fail or partial", "scan complete", true,
     Severity::error, "Request failed", "", false, Primary::copyError},
    {"other drops raw even with retry", "Failed to parse the AI assessment. The response was not in the expected format.", true,
     Severity::error, "Request failed", "", false, Primary::copyError},
    {"keychain failure names no provider", "Keychain read failed (OSStatus -25300)", true,
     Severity::error, "Request failed", "", false, Primary::copyError},
    {"empty input", "", false,
     Severity::error, "Request failed", "", false, Primary::copyError},
};
// clang-format on

Primary kindOf(const std::optional<DSAlertContent::PrimaryAction> &primary)
{
    if (!primary)
        return Primary::none;
    if (primary->isRetry())
        return Primary::retry;
    if (primary->isCopyError())
        return Primary::copyError;
    return Primary::openSettings;
}

TEST(DSAlertContentTest, ClassifiesByFirstMatchingRule)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int retries = 0;
        const std::function<void()> onRetry = [&retries] { ++retries; };
        const DSAlertContent content
            = DSAlertContent::from(c.input, c.withRetry ? onRetry : std::function<void()> {});

        EXPECT_EQ(content.severity, c.severity);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.body, c.body.empty() ? c.input : c.body);
        if (c.hasRaw)
            EXPECT_EQ(content.rawError, std::optional<std::string>(c.input));
        else
            EXPECT_EQ(content.rawError, std::nullopt);
        ASSERT_EQ(kindOf(content.primary), c.primary);

        // The actions carry the very callback and the unaltered input.
        if (c.primary == Primary::retry) {
            std::get<DSAlertContent::PrimaryAction::Retry>(content.primary->action).callback();
            EXPECT_EQ(retries, 1);
        }
        if (c.primary == Primary::copyError) {
            EXPECT_EQ(
                std::get<DSAlertContent::PrimaryAction::CopyError>(content.primary->action).text,
                c.input);
        }
    }
}

TEST(DSAlertContentTest, LowerCasesNonASCIIBeforeMatching)
{
    // Unicode lower-casing must not disturb the ASCII patterns around other scripts.
    const DSAlertContent content
        = DSAlertContent::from("ÜBER OPENAI: ZU VIELE ANFRAGEN — RATE LIMIT");
    EXPECT_EQ(content.title, "OpenAI is rate-limiting");
    EXPECT_FALSE(content.primary.has_value());
}

} // namespace
