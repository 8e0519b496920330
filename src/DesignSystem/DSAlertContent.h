#pragma once

#include "Services/AI/AIEndpoints.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

// The user-facing form of a failure: what the error card shows. Made only by from(), which
// judges the failure's text alone (lower-case substrings, first matching rule winning).
struct DSAlertContent
{
    enum class Severity { error, warning, info };

    // What the card's primary button does. Holds a callback, so it has no equality.
    struct PrimaryAction
    {
        struct Retry
        {
            std::function<void()> callback;
        };
        struct CopyError
        {
            std::string text;
        };
        struct OpenSettings
        { };
        std::variant<Retry, CopyError, OpenSettings> action;

        bool isRetry() const { return std::holds_alternative<Retry>(action); }
        bool isCopyError() const { return std::holds_alternative<CopyError>(action); }
        bool isOpenSettings() const { return std::holds_alternative<OpenSettings>(action); }
    };

    Severity severity = Severity::error;
    std::string title;
    std::string body;
    std::optional<std::string> rawError;
    std::optional<PrimaryAction> primary;

    // Where the minimal read-only IAM policy is published (no scheme); the wizard links to
    // the same document.
    static constexpr const char *policyAddress = "nimbrel.app/iam-policy.json";

    // The public status page of each AI provider (bare host names): the build settings that
    // the providers' time-out texts name too.
    static constexpr const char *anthropicStatusHost = AIEndpoints::anthropicStatusHost;
    static constexpr const char *deepSeekStatusHost = AIEndpoints::deepSeekStatusHost;
    static constexpr const char *openAIStatusHost = AIEndpoints::openAIStatusHost;

    // Pure: no state, no input or output; callable from any thread.
    static DSAlertContent from(
        const std::string &rawError, const std::function<void()> &onRetry = {});
};
