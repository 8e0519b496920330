#pragma once

#include "AWS/CancellationFlag.h"
#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/ServiceDescriptor.h"

#include <chrono>
#include <memory>
#include <string>

namespace AWS {

// What one ServiceClient is made from. Defaults are the SDKs' standard mode.
struct ClientConfiguration
{
    ServiceDescriptor service;
    std::string region;
    // Asked for credentials before every signed attempt; may be null for a client whose
    // calls are all unsigned.
    std::shared_ptr<CredentialsProvider> credentialsProvider;

    // Attempts per call, the first included: 3 in the standard mode; 1 means no retry.
    int maxAttempts = 3;
    // Time allowed to connect (TCP and TLS), and the longest time without any data moving
    // once connected (the socket time-out).
    std::chrono::milliseconds connectTimeout {std::chrono::seconds(10)};
    std::chrono::milliseconds inactivityTimeout {std::chrono::seconds(60)};
    // The longest one attempt may take in all, so that an answer trickling in a byte at a
    // time cannot hold a call, and the scan, for ever.
    std::chrono::milliseconds attemptDeadline {std::chrono::minutes(5)};
    // Scale of the exponential backoff: before retry n (1-based) the client waits a random
    // time up to retryBaseDelay * 2^(n-1), capped at 20 seconds.
    std::chrono::milliseconds retryBaseDelay {std::chrono::seconds(1)};
    // When set, every call of the client also ends when this flag is set.
    std::shared_ptr<CancellationFlag> cancellation;
};

} // namespace AWS
