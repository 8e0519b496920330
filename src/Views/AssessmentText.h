#pragma once

#include "Models/AIAssessment.h"

#include <string>
#include <string_view>
#include <vector>

// The plain-text form of an assessment: what Copy puts on the clipboard and the printout
// prints, and the few rules the view and the printout share with it.
namespace AssessmentText {

// The Well-Architected pillars in the order the text and the view list them.
struct Pillar
{
    const char *title;
    const AIAssessment::AssessmentSection AIAssessment::*section;
};
const std::vector<Pillar> &pillars();

// Lines joined by single line feeds, with no line feed at the end. Values go in as stored; a
// value holding line feeds becomes several lines.
std::string format(const AIAssessment &assessment, const std::string &projectName);

// The priority actions by ascending rank; equal ranks keep the answer's order.
std::vector<AIAssessment::PriorityAction> actionsByRank(const AIAssessment &assessment);

// How many findings of a section have that severity.
int count(const AIAssessment::AssessmentSection &section, AIAssessment::Finding::Severity severity);

// The printout's rule for a bold line: a heading rule ("===", "---"), or a line that
// upper-casing leaves unchanged, of at least four characters, not starting with a blank.
bool isBoldLine(std::string_view line);

} // namespace AssessmentText
