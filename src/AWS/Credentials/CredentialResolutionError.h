#pragma once

#include <stdexcept>
#include <string>

namespace AWS {

// A profile's credentials could not be obtained. what() is a sentence that says why and never
// holds a secret, a token or the output of a credential process.
class CredentialResolutionError : public std::runtime_error
{
public:
    explicit CredentialResolutionError(const std::string &reason)
        : std::runtime_error(reason)
    { }
};

} // namespace AWS
