/*
 * Turns a configured command line into credentials in three stages: split it into arguments, run
 * them under a time and output limit, then read the JSON from standard output. resolve() drives
 * the stages and passes on only the output of a run that exited with status 0. parseOutput() is
 * static and gets the current time as an argument, so its result depends on its inputs alone.
 * Errors from splitting and starting are caught and thrown again as CredentialResolutionError, the
 * type fail() throws for the other problems too.
 */
#include "AWS/Credentials/ProcessCredentialsProvider.h"

#include "AWS/Credentials/CredentialResolutionError.h"
#include "AWS/Timestamp.h"
#include "Platform/ShellWords.h"

#include <nlohmann/json.hpp>

namespace AWS {
namespace {

[[noreturn]] void fail(const std::string &reason)
{
    throw CredentialResolutionError(reason);
}

// An absent, null, non-text or empty member gives the same error, which names the key but never
// the value. The type test must come before get<std::string>(), which throws the JSON library's
// own exception for other types.
std::string requiredText(const nlohmann::json &document, const char *key)
{
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string() || found->get<std::string>().empty())
        fail(std::string("The output of credential_process has no ") + key + ".");
    return found->get<std::string>();
}

} // namespace

ProcessCredentialsProvider::ProcessCredentialsProvider(
    ProcessSource source, ProcessRunner::Limits limits, CredentialClock clock)
    : m_source(std::move(source))
    , m_limits(limits)
    , m_clock(std::move(clock))
{ }

Credentials ProcessCredentialsProvider::resolve()
{
    std::vector<std::string> arguments;
    try {
        arguments = ShellWords::split(m_source.command);
    } catch (const ShellWords::SyntaxError &error) {
        fail(std::string("The credential_process setting cannot be read: ") + error.what());
    }
    if (arguments.empty())
        fail("The credential_process setting is empty.");

    ProcessRunner::Result result;
    try {
        result = ProcessRunner::run(arguments, m_limits);
    } catch (const ProcessRunner::StartError &error) {
        fail(std::string("credential_process could not be run. ") + error.what());
    }
    using Outcome = ProcessRunner::Result::Outcome;
    // Each outcome but a zero exit ends in fail(), which never returns, so no case runs on into
    // the next.
    switch (result.outcome) {
    case Outcome::timedOut:
        fail("credential_process did not finish within "
            + std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(m_limits.timeout).count())
            + " seconds and was stopped.");
    case Outcome::outputTooLarge:
        fail("credential_process wrote more than " + std::to_string(m_limits.maxOutputBytes)
            + " bytes and was stopped.");
    // `status` is a signal number here, but an exit code in the next case.
    case Outcome::signalled:
        fail("credential_process was ended by signal " + std::to_string(result.status) + ".");
    case Outcome::exited:
        if (result.status != 0)
            fail("credential_process exited with code " + std::to_string(result.status) + ".");
        break;
    }
    // The clock is read after the process has ended, so a slow command cannot pass off credentials
    // that expired while it ran.
    return parseOutput(result.standardOutput, m_clock());
}

Credentials ProcessCredentialsProvider::parseOutput(
    const std::string &output, std::chrono::system_clock::time_point now)
{
    // With exceptions turned off, bad syntax gives a discarded value. The library's own parse
    // error could quote part of the input, and with it a secret.
    const nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        fail("The output of credential_process is not a JSON object.");
    const auto version = document.find("Version");
    // Only the integer 1 passes: 1.0 and "1" have other JSON types and are refused.
    if (version == document.end() || !version->is_number_integer() || version->get<int>() != 1)
        fail("The output of credential_process does not say \"Version\": 1, the only version "
             "understood.");

    Credentials credentials;
    credentials.accessKeyID = requiredText(document, "AccessKeyId");
    credentials.secretAccessKey = requiredText(document, "SecretAccessKey");
    // A null token counts as absent, but one of another type is an error, so it is not silently
    // dropped.
    if (const auto token = document.find("SessionToken");
        token != document.end() && !token->is_null()) {
        if (!token->is_string())
            fail("The output of credential_process has a SessionToken that is not text.");
        credentials.sessionToken = token->get<std::string>();
    }
    // Without an Expiration the field keeps its default. A number such as 1700000000 is refused
    // just like text that does not parse.
    if (const auto expiration = document.find("Expiration");
        expiration != document.end() && !expiration->is_null()) {
        const std::optional<Timestamp> time = expiration->is_string()
            ? parseTimestamp(expiration->get<std::string>())
            : std::nullopt;
        if (!time)
            fail("The output of credential_process has an Expiration that is not an ISO 8601 "
                 "time.");
        if (*time <= now)
            fail("credential_process returned credentials that have already expired.");
        credentials.expiration = *time;
    }
    return credentials;
}

} // namespace AWS
