#pragma once

#include <chrono>
#include <functional>

namespace AWS {

// Where the credential resolvers read the time, so that tests can set it.
using CredentialClock = std::function<std::chrono::system_clock::time_point()>;

inline CredentialClock systemCredentialClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace AWS
