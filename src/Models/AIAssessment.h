#pragma once

#include "Models/EnumText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One AI review of an infrastructure graph along the Well-Architected pillars. Only ever made
// by decoding JSON: an AI provider's answer, or a project's stored assessment.
struct AIAssessment
{
    struct Finding
    {
        enum class Severity {
            critical,
            warning,
            info,
        };

        Severity severity = Severity::info;
        std::string title;
        std::string description;

        bool operator==(const Finding &) const = default;
    };

    struct AssessmentSection
    {
        std::vector<Finding> findings;
        std::vector<std::string> recommendations;

        bool operator==(const AssessmentSection &) const = default;
    };

    struct PriorityAction
    {
        std::int64_t rank = 0;
        std::string action;
        std::string impact;

        bool operator==(const PriorityAction &) const = default;
    };

    std::string executiveSummary;
    AssessmentSection security;
    AssessmentSection costOptimization;
    AssessmentSection reliability;
    AssessmentSection performance;
    std::vector<PriorityAction> priorityActions;

    // The stored form: compact, every key in snake_case ("executive_summary", …), every member
    // written. Throws nlohmann::json::exception when a text is not valid UTF-8.
    std::string toJSON() const;

    // Member names are converted from snake_case before matching, so the camelCase and the
    // snake_case spelling both read. Strict: every member present, not null and of its JSON
    // type at every level, and a known severity; any violation fails the whole document.
    // Unknown members are ignored.
    static std::optional<AIAssessment> fromJSON(std::string_view json);

    // The decoder's key conversion: "cost_optimization" -> "costOptimization"; leading and
    // trailing underscores kept; a name with one piece left unchanged.
    static std::string convertFromSnakeCase(std::string_view key);

    bool operator==(const AIAssessment &) const = default;
};

std::string_view rawValue(AIAssessment::Finding::Severity severity);

template<>
std::optional<AIAssessment::Finding::Severity> fromRawValue<AIAssessment::Finding::Severity>(
    std::string_view text);
template<>
std::span<const AIAssessment::Finding::Severity> allCases<AIAssessment::Finding::Severity>();
