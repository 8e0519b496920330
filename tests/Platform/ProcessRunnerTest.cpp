/*
 * Starts real programs and checks how their end is reported: an exit with its status, a signal
 * with its number, a stop for running too long or writing too much, or a StartError when nothing
 * could be started. The second argument holds the limits, time first and then output bytes; {}
 * leaves them at their defaults.
 */
#include "Platform/ProcessRunner.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Outcome = ProcessRunner::Result::Outcome;

TEST(ProcessRunner, RunsTheArgumentVectorWithoutAShell)
{
    // A shell would expand the variable and run the pipe; a bare program sees them as text.
    const auto result = ProcessRunner::run({"printf", "%s|%s", "$HOME", "a | b"}, {});
    EXPECT_EQ(result.outcome, Outcome::exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "$HOME|a | b");
}

TEST(ProcessRunner, ReportsExitStatusAndKeepsTheStreamsApart)
{
    const auto result = ProcessRunner::run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {});
    EXPECT_EQ(result.outcome, Outcome::exited);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.standardOutput, "out\n");
    EXPECT_EQ(result.standardError, "err\n");
}

TEST(ProcessRunner, StopsAProcessThatRunsTooLongOrWritesTooMuch)
{
    const auto start = std::chrono::steady_clock::now();
    // The child's own child keeps the pipe open; stopping the group must end both.
    const auto slow = ProcessRunner::run({"/bin/sh", "-c", "sleep 30 & sleep 30"}, {200ms, 1024});
    EXPECT_EQ(slow.outcome, Outcome::timedOut);
    // Ten seconds is far above the 200 ms limit and far below the 30 s sleeps, so a slow machine
    // passes but waiting for a child does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    const auto chatty = ProcessRunner::run({"yes"}, {10s, 4096});
    EXPECT_EQ(chatty.outcome, Outcome::outputTooLarge);
    // The program never stops writing, so the output is kept up to exactly the limit.
    EXPECT_EQ(chatty.standardOutput.size(), 4096u);

    // $$ is the shell's own process ID, so the shell dies by the signal and status holds the
    // signal number.
    const auto killed = ProcessRunner::run({"/bin/sh", "-c", "kill -TERM $$"}, {});
    EXPECT_EQ(killed.outcome, Outcome::signalled);
    EXPECT_EQ(killed.status, SIGTERM);
}

TEST(ProcessRunner, FailsToStartAMissingProgram)
{
    EXPECT_THROW(
        ProcessRunner::run({"/nonexistent/credential-helper", "x"}, {}), ProcessRunner::StartError);
    EXPECT_THROW(ProcessRunner::run({"no-such-program-on-path-42"}, {}), ProcessRunner::StartError);
    EXPECT_THROW(ProcessRunner::run({}, {}), ProcessRunner::StartError);
}
