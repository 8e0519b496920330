#pragma once

#include "AWS/Credentials/Credentials.h"

namespace AWS {

// Where a client gets the identity for each request it signs.
//
// resolve() is called on the worker thread that makes the call, once per attempt, and
// possibly from several threads at once when clients share one provider, so
// implementations must be thread-safe. It may block (network, files) and may throw;
// whatever it throws reaches the caller of ServiceClient::call unchanged.
class CredentialsProvider
{
public:
    virtual ~CredentialsProvider() = default;
    virtual Credentials resolve() = 0;
};

} // namespace AWS
