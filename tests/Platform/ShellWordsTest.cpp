/*
 * Checks how ShellWords::split cuts a command line into words, with a table of lines and their
 * expected words, and that it throws a SyntaxError when quoting is left open.
 */
#include "Platform/ShellWords.h"

#include <gtest/gtest.h>

using Words = std::vector<std::string>;

TEST(ShellWords, SplitsLikeAPosixShellWithoutExpanding)
{
    // A quote does not by itself begin or end a word: a'b'"c"d has no blank between its parts and
    // gives the one word abcd. A pair of quotes standing alone still gives a word, an empty one.
    const std::vector<std::pair<std::string, Words>> cases {
        {"aws-vault export  --format=json\tdev", {"aws-vault", "export", "--format=json", "dev"}},
        {"  /opt/my tool/bin  ", {"/opt/my", "tool/bin"}},
        {R"('/opt/my tool/creds' --profile "a b")", {"/opt/my tool/creds", "--profile", "a b"}},
        {R"(a'b'"c"d)", {"abcd"}},
        {R"(x "" '' y)", {"x", "", "", "y"}},
        {R"(a\ b \"q\" \\)", {"a b", "\"q\"", "\\"}},
        // Inside double quotes a backslash escapes only $ ` " \ and keeps itself otherwise.
        {R"("\$HOME \"x\" \n \\")", {"$HOME \"x\" \\n \\"}},
        {R"('it''s' '\n')", {"its", "\\n"}},
        // Nothing a shell would act on is acted on.
        {"echo $HOME | base64 > out; *", {"echo", "$HOME", "|", "base64", ">", "out;", "*"}},
        {"cmd #not-a-comment", {"cmd", "#not-a-comment"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto &[line, words] : cases)
        EXPECT_EQ(ShellWords::split(line), words) << line;
}

TEST(ShellWords, RejectsUnfinishedQuotingWithoutQuotingTheCommand)
{
    // These end inside single quotes, inside double quotes and after a lone backslash.
    for (const char *line : {"run 'secret-arg", "run \"secret-arg", "run secret-arg\\"}) {
        try {
            ShellWords::split(line);
            ADD_FAILURE() << "accepted " << line;
        } catch (const ShellWords::SyntaxError &error) {
            // Arguments can hold secrets and error texts get shown or logged, so the text must not
            // repeat them.
            EXPECT_EQ(std::string(error.what()).find("secret-arg"), std::string::npos);
        }
    }
}
