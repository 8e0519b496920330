/*
 * Runs the render tool as a child process on small graph files and checks what it leaves behind:
 * the size and bytes of the PNG, the layout JSON, the exit code and the message on standard error.
 * The test class gives each test a temporary directory of its own for the output and checks first
 * that the tool was built. Pictures are compared with one another, not with a stored image; only
 * the layout is pinned to fixed coordinates.
 */
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string errors;
};

QString fixture(const char *name)
{
    return QString::fromUtf8(NIMBREL_SOURCE_DIR "/tests/Tools/fixtures/") + QString::fromUtf8(name);
}

ToolRun render(const QStringList &arguments)
{
#ifdef NIMBREL_RENDER_TOOL
    QProcess process;
    process.start(QString::fromUtf8(NIMBREL_RENDER_TOOL), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return ToolRun {process.exitCode(), process.readAllStandardError().toStdString()};
#else
    (void)arguments;
    return {};
#endif
}

// A file that cannot be opened gives an empty string, which pngSize in turn answers with (0, 0).
std::string readFile(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width and height from a PNG's header chunk; (0, 0) when the file is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string &png)
{
    // After the 8-byte signature come the first chunk's length at 8, its type at 12, the width at
    // 16 and the height at 20, four bytes each. Requiring 24 bytes up front keeps the reads below
    // inside the string.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG stores numbers with the highest byte first: 00 00 04 B0 gives 4 * 256 + 176 = 1200. The
    // cast to unsigned char keeps a byte such as B0 from turning negative where char is signed.
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef NIMBREL_RENDER_TOOL
        constexpr bool built = true;
#else
        constexpr bool built = false;
#endif
        NIMBREL_REQUIRE_OR_SKIP(built, "nimbrel-render is not built (NIMBREL_BUILD_TOOLS is off)");
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a
        // directory that was not created.
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const char *name) const
    {
        return dir.filePath(QString::fromUtf8(name));
    }

    QTemporaryDir dir;
};

TEST_F(RenderTool, WritesTheFrameAndTheLayout)
{
    const ToolRun run = render({fixture("worked-example.json"), path("map.png"),
        QStringLiteral("--layout-json"), path("layout.json")});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // No --size was passed, so this is the tool's default size.
    EXPECT_EQ(pngSize(readFile(path("map.png"))), std::make_pair(1200u, 800u));

    // ordered_json keeps the keys in the order of the file, where plain json would sort them; the
    // check of the key order below depends on that.
    const auto layout = nlohmann::ordered_json::parse(readFile(path("layout.json")));
    std::vector<std::string> keys;
    for (const auto &[key, value] : layout.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> {"nodes", "edges", "groups"}));

    const auto &vpc = layout["nodes"][0];
    EXPECT_EQ(vpc["id"], "vpc-1");
    EXPECT_EQ(vpc["rect"], nlohmann::json::parse("[60, 60, 544, 492]"));
    EXPECT_EQ(vpc["children"].size(), 9u);
    EXPECT_EQ(vpc["children"][2]["id"], "subnet-pa");
    EXPECT_EQ(vpc["children"][2]["children"][0],
        nlohmann::ordered_json::parse(
            R"({"id": "i-1", "rect": [116, 230, 100, 44], "children": []})"));
    // Six is the VPC together with the resources counted in the groups below, 3 + 1 + 1.
    EXPECT_EQ(layout["nodes"].size(), 6u);
    EXPECT_EQ(layout["nodes"][1]["id"], "s3-a");

    // An edge runs between the centres of the two boxes: the rect of i-1 is [116, 230, 100, 44],
    // so it starts at 116 + 100 / 2 = 166 and 230 + 44 / 2 = 252.
    EXPECT_EQ(layout["edges"], nlohmann::ordered_json::parse(R"([{"id": "i-1-sg-2-associates",
        "from": [166, 252], "to": [486, 466], "relationship": "associates"}])"));
    // The boxes stand in a row 48 apart: 60 + 356 + 48 = 464 and 464 + 150 + 48 = 662. The same
    // gap separates the row from the VPC above it: 60 + 492 + 48 = 600.
    EXPECT_EQ(layout["groups"], nlohmann::ordered_json::parse(R"([
        {"serviceType": "S3", "count": 3, "rect": [60, 600, 356, 94]},
        {"serviceType": "SNS", "count": 1, "rect": [464, 600, 150, 94]},
        {"serviceType": "SQS", "count": 1, "rect": [662, 600, 150, 94]}])"));
}

TEST_F(RenderTool, Options)
{
    ASSERT_EQ(render({fixture("small-account.json"), path("plain.png"), QStringLiteral("--size"),
                         QStringLiteral("640x480")})
                  .exitCode,
        0);
    // The variants use the same graph and size, so a difference in bytes comes from the option.
    // This needs equal pictures to give equal bytes, which the case with an unknown resource
    // confirms.
    const std::string plain = readFile(path("plain.png"));
    EXPECT_EQ(pngSize(plain), std::make_pair(640u, 480u));

    const struct
    {
        const char *option;
        const char *value;
        bool changesThePicture;
    } cases[] = {
        {"--highlight", "Security Group", true},
        {"--select", "i-web-2", true},
        {"--select", "no-such-resource", false},
    };
    for (const auto &c : cases) {
        const ToolRun run = render({fixture("small-account.json"), path("variant.png"),
            QStringLiteral("--size"), QStringLiteral("640x480"), QString::fromUtf8(c.option),
            QString::fromUtf8(c.value)});
        // All cases write to the same file, so a failed run must stop the test here; otherwise the
        // picture of the case before would be compared.
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(readFile(path("variant.png")) != plain, c.changesThePicture)
            << c.option << " " << c.value;
    }
}

TEST_F(RenderTool, RefusesBadInput)
{
    // Well-formed JSON again, but the edge is a number, so it is the decoding of the graph that
    // fails and not the parser.
    std::ofstream(path("corrupt.json").toStdString()) << R"({"resources": {}, "edges": [1]})";
    const struct
    {
        QStringList arguments;
        // 2 for arguments the tool cannot accept, 1 for a graph file it cannot read or decode.
        int exitCode;
        const char *message;
    } cases[] = {
        {{fixture("worked-example.json")}, 2, "expected GRAPH.json and OUT.png"},
        {{fixture("worked-example.json"), path("x.png"), QStringLiteral("--size"),
             QStringLiteral("12x")},
            2, "--size takes WxH"},
        {{fixture("worked-example.json"), path("x.png"), QStringLiteral("--size"),
             QStringLiteral("0x10")},
            2, "--size takes WxH"},
        {{fixture("worked-example.json"), path("x.png"), QStringLiteral("--highlight"),
             QStringLiteral("subnet")},
            2, "no resource kind is labelled \"subnet\""},
        {{fixture("worked-example.json"), path("x.png"), QStringLiteral("--select")}, 2,
            "--select needs a value"},
        {{fixture("worked-example.json"), path("x.png"), QStringLiteral("--zoom")}, 2,
            "unknown option --zoom"},
        {{path("missing.json"), path("x.png")}, 1, "cannot read"},
        {{path("corrupt.json"), path("x.png")}, 1, "is not a graph in the stored form"},
    };
    for (const auto &c : cases) {
        const ToolRun run = render(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

} // namespace
