/*
 * Pins down the exact text of an assessment report and how that text is divided into pages. The
 * formatter is compared with a complete expected report, and the bold rule is run through a table
 * of lines. Pagination needs no fonts here: fakeMeasure() supplies the heights of the wrapped
 * lines, so each position can be worked out by hand. The resulting pieces say which wrapped lines
 * of which text line go on which page and at what height.
 */
#include "Views/AssessmentText.h"
#include "Views/AssessmentPrintout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Severity = AIAssessment::Finding::Severity;

// The sections differ on purpose: security has findings and recommendations, reliability only
// findings, performance only recommendations, and cost optimization nothing.
AIAssessment reviewOfProd()
{
    AIAssessment a;
    a.executiveSummary = "Two public subnets.\n\nThe database is not encrypted.";
    a.security.findings = {
        {Severity::critical, "OPEN SSH", "Port 22 is open to 0.0.0.0/0."},
        {Severity::info, "Root user used", "Access keys exist for root."},
    };
    a.security.recommendations = {"Close port 22", "Delete the root keys"};
    a.reliability.findings = {{Severity::warning, "Single AZ", "Everything runs in one zone."}};
    a.performance.recommendations = {"Right-size the instances"};
    // Stored as 2, -1, 2, 1 and printed as -1, 1, 2, 2. The two actions of rank 2 keep their
    // stored order, so the sort has to be stable.
    a.priorityActions = {
        {2, "Encrypt the database", "Data at rest protected"},
        {-1, "Stop the breach", "Immediate"},
        {2, "Spread over zones", "Survives a zone outage"},
        {1, "Close SSH", "Closes the widest way in"},
    };
    return a;
}

// Compared character for character, blank lines included, and there is no newline after the last
// line. The "Recommendations:" heading is expected even where the list is empty.
const std::string prodReviewText = R"(AWS INFRASTRUCTURE ASSESSMENT — prod
==================================================

EXECUTIVE SUMMARY
Two public subnets.

The database is not encrypted.

SECURITY
----------------------------------------
[CRITICAL] OPEN SSH
  Port 22 is open to 0.0.0.0/0.
[INFO] Root user used
  Access keys exist for root.

Recommendations:
  1. Close port 22
  2. Delete the root keys

COST OPTIMIZATION
----------------------------------------

Recommendations:

RELIABILITY
----------------------------------------
[WARNING] Single AZ
  Everything runs in one zone.

Recommendations:

PERFORMANCE
----------------------------------------

Recommendations:
  1. Right-size the instances

PRIORITY ACTIONS
----------------------------------------
#-1: Stop the breach
  Impact: Immediate
#1: Close SSH
  Impact: Closes the widest way in
#2: Encrypt the database
  Impact: Data at rest protected
#2: Spread over zones
  Impact: Survives a zone outage)";

TEST(AssessmentText, FormatsEveryPartInOrder)
{
    const AIAssessment review = reviewOfProd();
    EXPECT_EQ(AssessmentText::format(review, "prod"), prodReviewText);
    EXPECT_EQ(review.priorityActions.front().rank, 2) << "the stored list keeps its order";
}

TEST(AssessmentText, WithoutPriorityActionsTheTextEndsWithTheRule)
{
    AIAssessment empty;
    empty.executiveSummary = "Nothing found.";
    const std::string text = AssessmentText::format(empty, "Straße");
    EXPECT_TRUE(text.starts_with("AWS INFRASTRUCTURE ASSESSMENT \u2014 Straße\n"));
    EXPECT_TRUE(text.ends_with("\nPRIORITY ACTIONS\n" + std::string(40, '-'))) << text;
    EXPECT_NE(
        text.find("\nCOST OPTIMIZATION\n" + std::string(40, '-') + "\n\nRecommendations:\n\n"),
        std::string::npos)
        << "an empty section: heading, rule, blank, Recommendations:, blank";
}

// The cases fit this rule: a line is bold if it starts with "===" or "---", or if it has more than
// three characters, does not begin with a blank and is unchanged by uppercasing. "2024" passes
// because digits have no case, while "ABC" and "#12" are too short. "STRAßE" fails because ß
// becomes SS, and "ÉTÉ!" has four characters although it takes more bytes.
TEST(AssessmentText, BoldRule)
{
    struct Case
    {
        std::string line;
        bool bold;
    };
    const std::vector<Case> cases {
        {"AWS INFRASTRUCTURE ASSESSMENT — PROD-2", true},
        {"AWS INFRASTRUCTURE ASSESSMENT — prod", false},
        {std::string(50, '='), true},
        {std::string(40, '-'), true},
        {"=== x", true},
        {"--- lower case after the rule", true},
        {"EXECUTIVE SUMMARY", true},
        {"COST OPTIMIZATION", true},
        {"[CRITICAL] OPEN SSH", true},
        {"[CRITICAL] Open SSH", false},
        {"#1: ENCRYPT", true},
        {"#12", false},
        {"Recommendations:", false},
        {"  IMPACT: HIGH", false},
        {"2024", true},
        {"ABC", false},
        {"", false},
        {"STRASSE", true},
        {"STRAßE", false},
        {"ÉTÉ!", true},
    };
    for (const Case &c : cases) {
        // Names the line under test in a failure message, since all cases share one check.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(AssessmentText::isBoldLine(c.line), c.bold);
    }
}

using AssessmentPrintout::Piece;

} // namespace

namespace AssessmentPrintout {
// Has to be in the namespace of Piece, where GoogleTest finds it by argument-dependent lookup.
// Without it a failed comparison would show raw bytes.
void PrintTo(const Piece &p, std::ostream *out)
{
    *out << "{page " << p.page << ", y " << p.y << ", height " << p.height << ", text line "
         << p.textLine << (p.bold ? ", bold" : "") << ", lines " << p.firstLine << "+"
         << p.lineCount << "}";
}
} // namespace AssessmentPrintout

namespace {

// Every text line one wrapped line of 10 points, except those named "tall N" (N wrapped lines).
std::vector<double> fakeMeasure(const QString &line, bool)
{
    if (line.startsWith(QStringLiteral("tall "))) {
        // Skips the five characters of "tall ", so "tall 6" gives six heights of 10. The bold flag
        // is ignored and does not affect heights.
        const int count = line.mid(5).toInt();
        return std::vector<double>(std::size_t(count), 10.0);
    }
    return {10.0};
}

TEST(AssessmentPrintout, SingleLinesFortyThreeToAPage)
{
    std::vector<QString> lines;
    for (int i = 0; i < 90; ++i)
        lines.push_back(QStringLiteral("line %1").arg(i));
    const std::vector<Piece> pieces = AssessmentPrintout::paginate(lines, fakeMeasure);
    ASSERT_EQ(pieces.size(), 90u);
    EXPECT_EQ(pieces[0], (Piece {0, 50, 14, 0, false, 0, 1}));
    EXPECT_EQ(pieces[42], (Piece {0, 722, 14, 42, false, 0, 1}));
    EXPECT_EQ(pieces[43], (Piece {1, 50, 14, 43, false, 0, 1})) << "the 44th line starts page 2";
    EXPECT_EQ(pieces[86].page, 2);
    EXPECT_EQ(pieces[86].y, 50);
}

TEST(AssessmentPrintout, ALineThatDoesNotFitMovesWholeAndATallerOneIsCarriedOver)
{
    std::vector<QString> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(QStringLiteral("line"));
    lines.push_back(QStringLiteral("tall 6")); // 60 high: does not fit below y = 690
    lines.push_back(QStringLiteral("after"));
    lines.push_back(QStringLiteral("tall 150")); // 1500 high: more than two pages
    lines.push_back(QStringLiteral("last"));
    const std::vector<Piece> pieces = AssessmentPrintout::paginate(lines, fakeMeasure);

    EXPECT_EQ(pieces[39].y, 50 + 39 * 16);
    // Six wrapped lines of 10 keep their full height of 60, so the next text line starts at 50 +
    // 60 + 2 = 112.
    EXPECT_EQ(pieces[40], (Piece {1, 50, 60, 40, false, 0, 6}));
    EXPECT_EQ(pieces[41], (Piece {1, 112, 14, 41, false, 0, 1}));

    // The tall line starts where it is and continues page after page, every wrapped line once.
    int next = 0;
    // Where the tall line begins: 112 + 14 + 2, on the page with index 1.
    double y = 128;
    int page = 1;
    std::size_t i = 42;
    for (; i < pieces.size() && pieces[i].textLine == 42; ++i) {
        SCOPED_TRACE(i);
        // Each piece must begin where the previous one ended; a gap would mean lost lines and an
        // overlap repeated ones.
        EXPECT_EQ(pieces[i].firstLine, next);
        EXPECT_EQ(pieces[i].page, page);
        EXPECT_EQ(pieces[i].y, y);
        EXPECT_LE(pieces[i].y + pieces[i].height, AssessmentPrintout::bottom);
        next += pieces[i].lineCount;
        ++page;
        // Every continuation starts at the top of the following page.
        y = 50;
    }
    EXPECT_EQ(next, 150);
    EXPECT_EQ(pieces[i - 1].page, 3);
    // The loop stops at the first piece of another text line. Exactly one must be left, or the
    // checks below would read past the end.
    ASSERT_EQ(i + 1, pieces.size());
    EXPECT_EQ(pieces[i].textLine, 43u);
    EXPECT_EQ(pieces[i].page, 3);
    // The last line follows on the page where the tall one ended, after the usual gap of 2, and
    // does not start a new page.
    EXPECT_EQ(pieces[i].y, pieces[i - 1].y + pieces[i - 1].height + 2);
}

TEST(AssessmentPrintout, LinesOfTheTextAndTheirFonts)
{
    // An empty line becomes a single space, and the newline at the end yields one more such line,
    // so the text gives four lines.
    const std::vector<QString> lines = AssessmentPrintout::lines("A\n\nB\n");
    EXPECT_EQ(lines,
        (std::vector<QString> {
            QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("B"), QStringLiteral(" ")}));
    const std::vector<Piece> pieces = AssessmentPrintout::paginate(
        {QStringLiteral("EXECUTIVE SUMMARY"), QStringLiteral("Summary")}, fakeMeasure);
    EXPECT_TRUE(pieces[0].bold);
    EXPECT_FALSE(pieces[1].bold);
}

} // namespace
