/*
 * Keeps secrets in a map keyed by service and account, and answers each operation with a
 * SecretStore status. A scripted failure is checked before the map is touched, so a refused call
 * changes no item. m_mutex guards the map, while the statuses and the read counter are atomic and
 * can be set or read without it.
 */
#pragma once

#include "Services/AI/AIAPIKeyStore.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace nimbrel::test {

// Stands in for the desktop keyring behind AIAPIKeyStore while it lives, so that tests of code
// that reads or writes AI keys neither touch nor race over the real accounts. Its failures
// are set per operation: a keyring that refuses writes, or one that is locked.
class InMemoryKeyring final : public AIAPIKeyStore::Keyring
{
public:
    InMemoryKeyring()
        : m_scope(*this)
    { }

    // Plants a key the way AIAPIKeyStore stores it.
    void setKey(AIAPIKeyStore::Provider provider, std::string key)
    {
        // Goes straight to the map: it replaces an existing key and works even while writes are
        // set to fail.
        const std::lock_guard lock(m_mutex);
        m_items[{std::string(AIAPIKeyStore::service), std::string(rawValue(provider))}]
            = std::move(key);
    }

    std::optional<std::string> item(std::string_view service, std::string_view account) const
    {
        // Unlike copy(), this neither counts as a read nor obeys the read status, so a test can
        // inspect the contents without disturbing either.
        const std::lock_guard lock(m_mutex);
        const auto found = m_items.find({std::string(service), std::string(account)});
        if (found == m_items.end())
            return std::nullopt;
        return found->second;
    }

    // Every later write, read or delete answers with this status instead (success: work).
    void failWrites(SecretStore::Status status) { m_writeStatus = status; }
    void failReads(SecretStore::Status status) { m_readStatus = status; }
    void failDeletes(SecretStore::Status status) { m_deleteStatus = status; }

    int reads() const { return m_reads; }
    void resetReads() { m_reads = 0; }

    SecretStore::Status add(
        std::string_view service, std::string_view account, std::string_view data) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_writeStatus != SecretStore::success)
            return m_writeStatus;
        // try_emplace leaves an existing value untouched, so adding "b" over "a" reports
        // duplicateItem and keeps "a".
        const auto [it, inserted]
            = m_items.try_emplace({std::string(service), std::string(account)}, data);
        return inserted ? SecretStore::success : SecretStore::duplicateItem;
    }

    SecretStore::Status update(
        std::string_view service, std::string_view account, std::string_view data) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_writeStatus != SecretStore::success)
            return m_writeStatus;
        // Changes existing items only; a missing one is reported and not created.
        const auto found = m_items.find({std::string(service), std::string(account)});
        if (found == m_items.end())
            return SecretStore::itemNotFound;
        found->second = std::string(data);
        return SecretStore::success;
    }

    SecretStore::Status copy(std::string_view service, std::string_view account,
        std::optional<std::string> &data) override
    {
        const std::lock_guard lock(m_mutex);
        // Counted before the outcome is known, so refused reads and reads of missing items are
        // included.
        ++m_reads;
        // Cleared first, so that a failed read cannot leave the caller's earlier value in place.
        data.reset();
        if (m_readStatus != SecretStore::success)
            return m_readStatus;
        const auto found = m_items.find({std::string(service), std::string(account)});
        if (found == m_items.end())
            return SecretStore::itemNotFound;
        data = found->second;
        return SecretStore::success;
    }

    SecretStore::Status remove(std::string_view service, std::string_view account) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_deleteStatus != SecretStore::success)
            return m_deleteStatus;
        // erase returns how many items went, here 0 or 1, which tells a deletion from a missing
        // item.
        return m_items.erase({std::string(service), std::string(account)}) > 0
            ? SecretStore::success
            : SecretStore::itemNotFound;
    }

    SecretStore::Status removeAll(std::string_view service) override
    {
        const std::lock_guard lock(m_mutex);
        if (m_deleteStatus != SecretStore::success)
            return m_deleteStatus;
        // Matches on the service half of the key alone, so items of other services stay. Removing
        // nothing counts as itemNotFound.
        const auto removed = std::erase_if(
            m_items, [service](const auto &entry) { return entry.first.first == service; });
        return removed > 0 ? SecretStore::success : SecretStore::itemNotFound;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_items;
    std::atomic<SecretStore::Status> m_writeStatus {SecretStore::success};
    std::atomic<SecretStore::Status> m_readStatus {SecretStore::success};
    std::atomic<SecretStore::Status> m_deleteStatus {SecretStore::success};
    std::atomic<int> m_reads {0};
    // Declared last so that it is built after the map and mutex and destroyed before them; the
    // constructor hands it a reference to this object.
    AIAPIKeyStore::ScopedKeyring m_scope;
};

} // namespace nimbrel::test
