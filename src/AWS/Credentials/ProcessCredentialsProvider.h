#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/Credentials/ProfileChain.h"
#include "Platform/ProcessRunner.h"

namespace AWS {

// Runs a profile's credential_process and reads the credentials it prints (Version 1 JSON).
// The command is split into an argument vector with shell-like quoting and run without a shell,
// with a time limit and a cap on its output. Nothing the process writes ever appears in an
// error text: its output holds secrets.
class ProcessCredentialsProvider final : public CredentialsProvider
{
public:
    static constexpr std::chrono::seconds timeout {60};
    static constexpr std::size_t maxOutputBytes = 1 << 20;

    explicit ProcessCredentialsProvider(ProcessSource source,
        ProcessRunner::Limits limits = {timeout, maxOutputBytes},
        CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

    // Reads the process's standard output. Throws CredentialResolutionError.
    static Credentials parseOutput(
        const std::string &output, std::chrono::system_clock::time_point now);

private:
    ProcessSource m_source;
    ProcessRunner::Limits m_limits;
    CredentialClock m_clock;
};

} // namespace AWS
