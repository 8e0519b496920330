/*
 * Turns an assessment into plain text and holds the rules which that text shares with the sheet
 * and the printout. The text is built by walking the pillar table for the four sections, then
 * adding the actions sorted by rank. Nothing is kept between calls except that constant table, and
 * the assessment passed in is only read.
 */
#include "Views/AssessmentText.h"

#include "Platform/TextLines.h"
#include "Platform/UnicodeText.h"

#include <algorithm>

namespace AssessmentText {

const std::vector<Pillar> &pillars()
{
    // Built once, on the first call. The sheet pairs its symbols and tints with these entries by
    // position, so a new or moved entry needs the same change there.
    static const std::vector<Pillar> table {
        {"Security", &AIAssessment::security},
        {"Cost Optimization", &AIAssessment::costOptimization},
        {"Reliability", &AIAssessment::reliability},
        {"Performance", &AIAssessment::performance},
    };
    return table;
}

std::vector<AIAssessment::PriorityAction> actionsByRank(const AIAssessment &assessment)
{
    // Sorts a copy: ranks 2, 1, 1 come out as the two 1s in their stored order, then the 2.
    std::vector<AIAssessment::PriorityAction> actions = assessment.priorityActions;
    std::stable_sort(actions.begin(), actions.end(),
        [](const auto &a, const auto &b) { return a.rank < b.rank; });
    return actions;
}

int count(const AIAssessment::AssessmentSection &section, AIAssessment::Finding::Severity severity)
{
    return int(std::count_if(section.findings.begin(), section.findings.end(),
        [severity](const AIAssessment::Finding &finding) { return finding.severity == severity; }));
}

std::string format(const AIAssessment &assessment, const std::string &projectName)
{
    const std::string equals(50, '=');
    const std::string hyphens(40, '-');
    std::vector<std::string> lines {
        "AWS INFRASTRUCTURE ASSESSMENT \u2014 " + projectName,
        equals,
        "",
        "EXECUTIVE SUMMARY",
        assessment.executiveSummary,
        "",
    };
    for (const Pillar &pillar : pillars()) {
        const AIAssessment::AssessmentSection &section = assessment.*pillar.section;
        lines.push_back(UnicodeText::uppercased(pillar.title));
        lines.push_back(hyphens);
        for (const AIAssessment::Finding &finding : section.findings) {
            lines.push_back(
                "[" + UnicodeText::uppercased(rawValue(finding.severity)) + "] " + finding.title);
            lines.push_back("  " + finding.description);
        }
        lines.emplace_back();
        // Written even for a section without recommendations, where the sheet leaves its heading
        // out.
        lines.emplace_back("Recommendations:");
        for (std::size_t i = 0; i < section.recommendations.size(); ++i)
            lines.push_back("  " + std::to_string(i + 1) + ". " + section.recommendations[i]);
        lines.emplace_back();
    }
    lines.emplace_back("PRIORITY ACTIONS");
    lines.push_back(hyphens);
    for (const AIAssessment::PriorityAction &action : actionsByRank(assessment)) {
        lines.push_back("#" + std::to_string(action.rank) + ": " + action.action);
        lines.push_back("  Impact: " + action.impact);
    }

    return joinLines(lines);
}

bool isBoldLine(std::string_view line)
{
    if (line.starts_with("===") || line.starts_with("---"))
        return true;
    // A line without letters passes the upper-case test too; the length check keeps a short one
    // such as "1.2" from turning bold.
    return !line.starts_with(' ') && UnicodeText::graphemeCount(line) >= 4
        && UnicodeText::uppercased(line) == line;
}

} // namespace AssessmentText
