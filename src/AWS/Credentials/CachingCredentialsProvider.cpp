/*
 * Answers from a cached identity while it is valid and otherwise lets one caller ask the source
 * for all who are waiting. That caller releases the mutex during the request, then takes it again
 * to record the outcome and wake the others. The mutex guards the cached identity, its validity
 * and the pending Flight.
 */
#include "AWS/Credentials/CachingCredentialsProvider.h"

#include "AWS/Timestamp.h"

#include <algorithm>
#include <stdexcept>

namespace AWS {

// One pending request to the source, shared by everyone who waits for it.
struct CachingCredentialsProvider::Flight
{
    bool done = false;
    std::optional<Credentials> credentials;
    std::exception_ptr error;
};

CachingCredentialsProvider::CachingCredentialsProvider(std::shared_ptr<CredentialsProvider> source,
    std::chrono::seconds refreshTime, CredentialClock clock)
    : m_source(std::move(source))
    , m_refreshTime(refreshTime)
    , m_clock(std::move(clock))
{
    if (!m_source)
        throw std::invalid_argument("A caching credentials provider needs a source.");
}

Credentials CachingCredentialsProvider::resolve()
{
    std::unique_lock lock(m_mutex);
    if (m_cached && m_clock() < m_validUntil)
        return *m_cached;
    if (m_flight) {
        // A local share keeps the Flight alive after the asking thread resets m_flight. The wait
        // tests this flight's own flag, so a wake-up meant for another one is ignored.
        const std::shared_ptr<Flight> flight = m_flight;
        m_landed.wait(lock, [&flight] { return flight->done; });
        if (flight->error)
            std::rethrow_exception(flight->error);
        return *flight->credentials;
    }

    const auto flight = std::make_shared<Flight>();
    m_flight = flight;
    lock.unlock();
    try {
        flight->credentials = m_source->resolve();
    } catch (...) {
        flight->error = std::current_exception();
    }
    lock.lock();

    flight->done = true;
    m_flight.reset();
    if (flight->credentials) {
        m_cached = flight->credentials;
        // The sooner limit wins: with a 300-second refresh time at 12:00 and an expiry at 12:08,
        // the limit of 12:05 is cut to 12:03.
        m_validUntil = m_clock() + m_refreshTime;
        if (m_cached->expiration)
            m_validUntil = std::min(m_validUntil, earlierBy(*m_cached->expiration, expiryMargin));
    } else {
        m_cached.reset();
    }
    m_landed.notify_all();
    lock.unlock();

    if (flight->error)
        std::rethrow_exception(flight->error);
    return *flight->credentials;
}

} // namespace AWS
