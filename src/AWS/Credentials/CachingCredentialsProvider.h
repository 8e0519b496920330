#pragma once

#include "AWS/Credentials/CredentialClock.h"
#include "AWS/Credentials/CredentialsProvider.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace AWS {

// Keeps the identity its source returned and answers from it, so that the work behind a
// profile (a role assumption, a token exchange, a credential process) happens once for all the
// clients that share it. An identity is asked for again after `refreshTime`, and earlier when
// the identity itself expires sooner: temporary credentials are never handed out once they
// are within `expiryMargin` of their expiry.
//
// Thread-safe and single-flight: while the source is being asked, other callers wait for that
// one answer (or its error) instead of asking again. Errors are not kept; the next call asks
// the source again.
class CachingCredentialsProvider final : public CredentialsProvider
{
public:
    static constexpr std::chrono::seconds defaultRefreshTime {300};
    static constexpr std::chrono::seconds expiryMargin {300};

    explicit CachingCredentialsProvider(std::shared_ptr<CredentialsProvider> source,
        std::chrono::seconds refreshTime = defaultRefreshTime,
        CredentialClock clock = systemCredentialClock());

    Credentials resolve() override;

private:
    struct Flight;

    std::shared_ptr<CredentialsProvider> m_source;
    std::chrono::seconds m_refreshTime;
    CredentialClock m_clock;

    std::mutex m_mutex;
    std::condition_variable m_landed;
    std::optional<Credentials> m_cached;
    std::chrono::system_clock::time_point m_validUntil;
    std::shared_ptr<Flight> m_flight;
};

} // namespace AWS
