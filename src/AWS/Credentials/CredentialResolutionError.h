#pragma once

#include "Models/UserFacingError.h"

#include <string>

namespace AWS {

// A profile's credentials could not be obtained. what() is a sentence that says why and never
// holds a secret, a token or the output of a credential process.
class CredentialResolutionError : public UserFacingError
{
public:
    explicit CredentialResolutionError(const std::string &reason)
        : UserFacingError(reason)
    { }
};

} // namespace AWS
