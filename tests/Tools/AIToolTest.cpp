/*
 * Runs the command-line tool as a child process and checks its exit code, standard output and
 * standard error. Where the tool prints an inventory or a report, the expected text is computed
 * here with the same library code, so the two cannot drift apart unnoticed. Exit code 1 goes with
 * input or a set-up that the tool turns down, 2 with a wrong command line. The keyring test shares
 * stored keys with the child process.
 */
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/InfrastructureSerializer.h"

#include "Views/AssessmentText.h"

#include "support/PrivateKeyring.h"
#include "support/SampleRecords.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun
{
    // Keeps -1 when no tool was run, which matches none of the codes 0, 1 and 2 that the tests
    // expect.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Closes the input channel after writing, so that a child that reads to the end of its input is
// not left waiting. QProcess buffers both output streams during the wait, so they can be read
// whole afterwards.
ToolRun runTool(const QStringList &arguments, const std::string &input = {})
{
#ifdef NIMBREL_AI_TOOL
    QProcess process;
    process.start(QString::fromUtf8(NIMBREL_AI_TOOL), arguments);
    process.write(input.data(), qint64(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return ToolRun {process.exitCode(), process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString()};
#else
    (void)arguments;
    (void)input;
    ADD_FAILURE() << "the tool is not built";
    return {};
#endif
}

const QString sampleGraphFile
    = QStringLiteral(NIMBREL_SOURCE_DIR "/tests/Tools/fixtures/small-account.json");

TEST(AITool, PrintsTheInventoryOfAStoredGraph)
{
    std::ifstream in(sampleGraphFile.toStdString());
    std::stringstream json;
    json << in.rdbuf();
    const std::optional<InfrastructureGraph> graph = InfrastructureGraph::fromJSON(json.str());
    ASSERT_TRUE(graph);

    const ToolRun run = runTool({QStringLiteral("inventory"), sampleGraphFile});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, InfrastructureSerializer::serialize(*graph));
    EXPECT_TRUE(run.out.starts_with("=== AWS INFRASTRUCTURE INVENTORY ===\nTotal Resources: "));

    QTemporaryDir dir;
    const QString notAGraph = dir.filePath(QStringLiteral("x.json"));
    // Well-formed JSON of the wrong shape, as resources is a number. The temporary stream is
    // closed at the end of the statement, so the file is complete before the tool opens it.
    std::ofstream(notAGraph.toStdString()) << R"({"resources": 3})";
    const ToolRun bad = runTool({QStringLiteral("inventory"), notAGraph});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("is not a graph's JSON"), std::string::npos) << bad.err;
}

TEST(AITool, WrongCommandLinesExitWithTwo)
{
    // Cases that need a file name the sample graph. Given complete arguments, report answers that
    // graph with 1, as the next test shows, so a 2 here means that the arguments were turned down
    // first.
    const std::vector<QStringList> wrong {
        {},
        {QStringLiteral("inventory")},
        {QStringLiteral("save-key"), QStringLiteral("gemini")},
        {QStringLiteral("analyze"), sampleGraphFile, QStringLiteral("--provider"),
            QStringLiteral("x")},
        {QStringLiteral("analyze"), sampleGraphFile, QStringLiteral("--model"),
            QStringLiteral("claude")},
        {QStringLiteral("explain"), sampleGraphFile},
        {QStringLiteral("report"), sampleGraphFile},
        {QStringLiteral("report"), sampleGraphFile, QStringLiteral("--project"),
            QStringLiteral("p"), QStringLiteral("--png"), QStringLiteral("x")},
    };
    for (const QStringList &arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage: nimbrel-ai"), std::string::npos);
    }
}

TEST(AITool, ReportsAnAssessmentAsTextAndPrintout)
{
    // The line break in the summary has to survive both the JSON file and the printed text.
    const AIAssessment assessment = nimbrel::test::sampleAssessment("Two lines\nof summary.");
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("assessment.json"));
    std::ofstream(json.toStdString()) << assessment.toJSON();
    const QString pdf = dir.filePath(QStringLiteral("prod-assessment.pdf"));

    const ToolRun run = runTool({QStringLiteral("report"), json, QStringLiteral("--project"),
        QStringLiteral("prod"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, AssessmentText::format(assessment, "prod") + "\n");
    std::ifstream printout(pdf.toStdString(), std::ios::binary);
    // The buffer starts as five zero bytes and stays so if the file cannot be opened, so a missing
    // printout fails the comparison with the PDF signature.
    std::string head(5, '\0');
    printout.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    const ToolRun graph = runTool({QStringLiteral("report"), sampleGraphFile,
        QStringLiteral("--project"), QStringLiteral("prod")});
    EXPECT_EQ(graph.exitCode, 1);
    EXPECT_NE(graph.err.find("is not an assessment's JSON"), std::string::npos) << graph.err;
}

// The tool writes the store's fixed accounts, so this runs in a keyring session of its own.
TEST(AIToolKeyring, SavesTheKeyFromStandardInputAndNeverPrintsIt)
{
    NIMBREL_IN_OWN_KEYRING_SESSION("NIMBREL_AI_TOOL_KEYRING_SESSION");
    // The key is given with blanks before it and a line end after it, and is stored without them.
    // Loading it in this process shows that it reached the keyring.
    const ToolRun saved = runTool(
        {QStringLiteral("save-key"), QStringLiteral("deepseek")}, "  sk-tool-canary-7f3a\n");
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(AIAPIKeyStore::load(AIAPIKeyStore::Provider::deepSeek), "sk-tool-canary-7f3a");

    // Nothing is left of this input once the blanks are trimmed, so the tool refuses it and stores
    // no item.
    const ToolRun empty = runTool({QStringLiteral("save-key"), QStringLiteral("openai")}, " \n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(AIAPIKeyStore::load(AIAPIKeyStore::Provider::openAI), std::nullopt);

    // No key for Claude: refused before any request, with the provider's text.
    const ToolRun missing = runTool({QStringLiteral("analyze"), sampleGraphFile,
        QStringLiteral("--provider"), QStringLiteral("claude")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
        "AI provider is not configured. Go to Settings to set up your AI connection.\n");

    // The word searched for is a part of the saved key, so a print that shows the key shortened
    // around that word is caught too.
    for (const ToolRun &run : {saved, empty, missing}) {
        EXPECT_EQ(run.out.find("canary"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("canary"), std::string::npos) << run.err;
    }
}

} // namespace
