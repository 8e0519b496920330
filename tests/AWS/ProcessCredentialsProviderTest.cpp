/*
 * Runs small shell scripts through the credentials provider and checks what it accepts from their
 * output, what it refuses and how its errors read. ScriptFolder writes a script and returns the
 * command line for it, and run() passes that line to a new provider with a fixed clock and returns
 * the resolved credentials or lets the error through. A ScriptFolder has to outlive the run,
 * because its temporary directory is deleted with it.
 */
#include "AWS/Credentials/ProcessCredentialsProvider.h"
#include "AWS/Credentials/CredentialResolutionError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// This is 2022-05-02 14:00:00 UTC. The expiry of 18:36 used below is then still ahead, and that of
// 00:00 on the same day has passed, whenever the tests run.
const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1651500000));

// A script in a folder whose name needs quoting, so the command exercises the splitting too.
class ScriptFolder
{
public:
    ScriptFolder()
        : m_path(std::filesystem::path(m_dir.path().toStdString()) / "my tools")
    {
        std::filesystem::create_directory(m_path);
    }

    std::string command(const std::string &body, const std::string &arguments = "")
    {
        // The counter gives each script a name of its own, so one folder can serve many commands.
        const auto script = m_path / ("creds" + std::to_string(++m_count) + ".sh");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything runs it.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(script, std::filesystem::perms(0700));
        // The arguments go after the closing quote as they are, so the caller supplies the leading
        // space and any quoting.
        return "'" + script.string() + "'" + arguments;
    }

private:
    // Declared before m_path because members are initialised in this order and m_path is built
    // from this directory's path.
    QTemporaryDir m_dir;
    std::filesystem::path m_path;
    int m_count = 0;
};

// The limits are a running time and an output size in bytes; the defaults are 10 seconds and
// 1,048,576 bytes.
AWS::Credentials run(const std::string &command, ProcessRunner::Limits limits = {10s, 1 << 20})
{
    AWS::ProcessCredentialsProvider provider({command, std::nullopt}, limits, [] { return now; });
    return provider.resolve();
}

} // namespace

TEST(ProcessCredentialsProvider, ReadsVersionOneOutput)
{
    ScriptFolder scripts;
    // The script prints its JSON only if it receives exactly `--role` and `a b`. A command split
    // wrongly ends with code 9 and resolve() throws.
    const auto full = run(scripts.command(
        R"(test "$1" = "--role" && test "$2" = "a b" || exit 9
echo '{"Version": 1, "AccessKeyId": "ASIAPROCESS", "SecretAccessKey": "s3cret",
 "SessionToken": "tok", "Expiration": "2022-05-02T18:36:00+00:00", "AccountId": "123"}')",
        R"( --role "a b")"));
    EXPECT_EQ(full.accessKeyID, "ASIAPROCESS");
    EXPECT_EQ(full.secretAccessKey, "s3cret");
    EXPECT_EQ(full.sessionToken, "tok");
    // The value is 16,560 seconds after the fixed clock, which is 4 hours 36 minutes: 14:00 to
    // 18:36.
    EXPECT_EQ(
        full.expiration, std::chrono::system_clock::time_point(std::chrono::seconds(1651516560)));

    // Long-term keys: no token, no expiry.
    const auto keys = run(scripts.command(
        R"(echo '{"Version": 1, "AccessKeyId": "AKIA1", "SecretAccessKey": "s"}')"));
    EXPECT_FALSE(keys.sessionToken);
    EXPECT_FALSE(keys.expiration);
}

TEST(ProcessCredentialsProvider, FailsWithoutEverQuotingTheOutput)
{
    ScriptFolder scripts;
    const std::string secret = "wJalrXUtnFEMI-SECRET";
    // Pairs of a script body and the words its error must contain. The secret is placed wherever a
    // careless message could pick it up: in broken JSON, in either key field, and on both output
    // streams. The third case shows that the version has to be the number 1, not the text "1".
    const std::vector<std::pair<std::string, std::string>> cases {
        {"echo 'AccessKeyId " + secret + "'", "not a JSON object"},
        {R"(echo '{"Version": 2, "AccessKeyId": "A", "SecretAccessKey": ")" + secret + "\"}'",
            "\"Version\": 1"},
        {R"(echo '{"Version": "1", "AccessKeyId": "A", "SecretAccessKey": ")" + secret + "\"}'",
            "\"Version\": 1"},
        {R"(echo '{"Version": 1, "AccessKeyId": ")" + secret + "\"}'", "no SecretAccessKey"},
        {R"(echo '{"Version": 1, "AccessKeyId": "A", "SecretAccessKey": ")" + secret
                + R"(", "Expiration": "soon"}')",
            "not an ISO 8601 time"},
        {R"(echo '{"Version": 1, "AccessKeyId": "A", "SecretAccessKey": ")" + secret
                + R"(", "Expiration": "2022-05-02T00:00:00Z"}')",
            "already expired"},
        {"echo " + secret + "; echo " + secret + " >&2; exit 3", "exited with code 3"},
        {"kill -KILL $$", "ended by signal 9"},
    };
    for (const auto &[body, phrase] : cases) {
        try {
            // Reaching the next line means that the output was accepted. An exception of another
            // type is not caught here and fails the test as well.
            run(scripts.command(body));
            ADD_FAILURE() << "accepted: " << body;
        } catch (const AWS::CredentialResolutionError &error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(phrase), std::string::npos) << text;
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST(ProcessCredentialsProvider, StopsAHangingOrFloodingProcess)
{
    ScriptFolder scripts;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run(scripts.command("sleep 20"), {300ms, 1024}), AWS::CredentialResolutionError);
    // The bound lies well above the 300 ms limit, for slow machines, but below the script's 20
    // seconds, so waiting for the sleep to end would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    try {
        // With exec the shell becomes `yes`, so the process the provider started is the one that
        // floods. The time limit is generous here so that the 1024-byte limit is reached first.
        run(scripts.command("exec yes AKIASECRET"), {10s, 1024});
        ADD_FAILURE() << "accepted endless output";
    } catch (const AWS::CredentialResolutionError &error) {
        EXPECT_NE(std::string(error.what()).find("more than 1024 bytes"), std::string::npos);
    }
}

TEST(ProcessCredentialsProvider, RejectsCommandsItCannotRun)
{
    // In turn: nothing, only blanks, a quote that never closes, and a program that does not exist.
    // They all have to end in the same error type as a failed run.
    for (const char *command :
        {"", "   ", "'/opt/unterminated", "/nonexistent/credential-tool --x"})
        EXPECT_THROW(run(command), AWS::CredentialResolutionError) << command;
}
