/*
 * Writes real PDF files and reads them back with the poppler tools, so the finished document is
 * checked and not just the layout. A long review is formatted to text and printed, then pdfinfo
 * reports its pages and pdftotext returns its words for comparison with the source text. write()
 * returns no value on success and a reason on failure, and both outcomes are tested. Each test
 * works in its own temporary folder.
 */
#include "Views/AssessmentPrintout.h"
#include "Views/AssessmentText.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using Severity = AIAssessment::Finding::Severity;

// Long enough for several pages, with a summary paragraph far taller than one page.
AIAssessment longReview()
{
    AIAssessment a;
    std::string paragraph;
    // Numbering makes each word unique, so a lost, repeated or swapped word shows up in the
    // comparison.
    for (int i = 0; i < 1400; ++i)
        paragraph += "word" + std::to_string(i) + " ";
    a.executiveSummary = "First paragraph.\n" + paragraph + "\nLAST PARAGRAPH";
    for (int i = 0; i < 30; ++i) {
        a.security.findings.push_back({i % 2 ? Severity::warning : Severity::critical,
            "Finding " + std::to_string(i), "Description of finding " + std::to_string(i)});
        a.reliability.recommendations.push_back("Recommendation " + std::to_string(i));
    }
    // Ranks run from 25 down to 1, so the stored order is the reverse of the rank order.
    for (int i = 0; i < 25; ++i)
        a.priorityActions.push_back(
            {25 - i, "Action " + std::to_string(i), "Impact " + std::to_string(i)});
    return a;
}

std::string run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // ASSERT macros need a function that returns void, so these are EXPECT checks and the output
    // is returned even after a failure.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
}

QStringList words(const QString &text)
{
    // The pattern also matches the form feeds that pdftotext puts between pages, so page breaks do
    // not count as words.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

class AssessmentPrintoutFile : public testing::Test
{
protected:
    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(
            !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
            "poppler-utils (pdfinfo, pdftotext) are needed; scripts/setup installs them");
    }
    QTemporaryDir m_dir;
};

TEST_F(AssessmentPrintoutFile, LetterPagesWithTitleCreatorAndEveryLine)
{
    const std::string text = AssessmentText::format(longReview(), "prod");
    const QString path = m_dir.filePath(QStringLiteral("prod-assessment.pdf"));
    ASSERT_EQ(AssessmentPrintout::write(path, text, "prod"), std::nullopt);

    const std::string info = run(QStringLiteral("pdfinfo"), {path});
    EXPECT_NE(info.find("Title:           prod - AI Assessment"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Nimbrel"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    // With a last page given, pdfinfo prints one size line per page. 1000 is far above the real
    // page count, so the number of lines is the number of pages.
    const QStringList sizes = QString::fromStdString(
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("1000"), path}))
                                  .split(u'\n')
                                  .filter(QRegularExpression(QStringLiteral("^Page +\\d+ size:")));
    EXPECT_GE(sizes.size(), 6);
    for (const QString &line : sizes)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" 612 x 792 pts (letter)"))) << line.toStdString();

    // Every word of the text comes back, in order: nothing clipped or dropped at a page end.
    // (The layout mode keeps a line that ends in a hyphen from being joined to the next.)
    const std::string extracted
        = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    const QStringList expected = words(QString::fromStdString(text));
    const QStringList got = words(QString::fromStdString(extracted));
    // Must stop the test on a mismatch, because the loop indexes both lists by the expected
    // length.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (got[i] != expected[i]) {
            ADD_FAILURE() << "word " << i << ": " << got[i].toStdString() << " instead of "
                          << expected[i].toStdString();
            // One missing word shifts all that follow, so only the first difference is worth
            // reporting.
            break;
        }
    }
    // pdftotext ends each page with a form feed, which gives a second count of the pages.
    EXPECT_EQ(QString::fromStdString(extracted).count(u'\f'), sizes.size());
}

TEST_F(AssessmentPrintoutFile, AFailedWriteLeavesNoFileAndSaysWhy)
{
    // The folder "gone" is not created, so the file cannot be opened for writing.
    const QString missingFolder = m_dir.filePath(QStringLiteral("gone/prod-assessment.pdf"));
    const std::optional<QString> reason = AssessmentPrintout::write(missingFolder, "text", "prod");
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));

    // Over an existing file: the old one stays whole until the new one is complete.
    const QString path = m_dir.filePath(QStringLiteral("kept.pdf"));
    ASSERT_EQ(AssessmentPrintout::write(path, "first", "prod"), std::nullopt);
    ASSERT_EQ(AssessmentPrintout::write(path, "second", "prod"), std::nullopt);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("kept.pdf")})
        << "no temporary file left beside it";
}

} // namespace
