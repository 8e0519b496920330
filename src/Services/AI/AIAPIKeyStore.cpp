/*
 * Maps each provider to a keyring account and turns the keyring's status numbers into plain
 * results or AIAnalysisError exceptions. Saving, loading and removing look the account up in one
 * table and then go through keyring(), which chooses between the desktop keyring and a replacement
 * installed by ScopedKeyring. That choice is made anew for each call and is shared by the whole
 * process.
 */
#include "Services/AI/AIAPIKeyStore.h"

#include "Models/EnumTable.h"
#include "Platform/UnicodeText.h"
#include "Services/AI/AIAnalysisError.h"

#include <atomic>

using Provider = AIAPIKeyStore::Provider;
using Status = SecretStore::Status;

namespace {

struct Row
{
    Provider value;
    std::string_view rawValue;
};

constexpr std::array rows {
    Row {Provider::openAI, "openai-api-key"},
    Row {Provider::anthropic, "anthropic-api-key"},
    Row {Provider::deepSeek, "deepseek-api-key"},
};
// rawValue indexes this table by the enumerator's number, so the rows must stand in the order of
// the enum.
static_assert(EnumTable::rowsInDeclarationOrder(rows));

constexpr auto cases = EnumTable::casesOf(rows);

class DesktopKeyring final : public AIAPIKeyStore::Keyring
{
public:
    Status add(std::string_view service, std::string_view account, std::string_view data) override
    {
        return SecretStore::add(service, account, data);
    }
    Status update(
        std::string_view service, std::string_view account, std::string_view data) override
    {
        return SecretStore::update(service, account, data);
    }
    Status copy(std::string_view service, std::string_view account,
        std::optional<std::string> &data) override
    {
        return SecretStore::copy(service, account, data);
    }
    Status remove(std::string_view service, std::string_view account) override
    {
        return SecretStore::remove(service, account);
    }
    Status removeAll(std::string_view service) override { return SecretStore::removeAll(service); }
};

// Null selects the desktop keyring. The pointer does not own its target, so a replacement has to
// outlive the scope that installed it.
std::atomic<AIAPIKeyStore::Keyring *> g_override {nullptr};

AIAPIKeyStore::Keyring &keyring()
{
    static DesktopKeyring desktop;
    AIAPIKeyStore::Keyring *replacement = g_override.load();
    return replacement != nullptr ? *replacement : desktop;
}

[[noreturn]] void fail(const char *what, Status status)
{
    // The status shows up twice in the user text, because apiError adds its own prefix: "API error
    // (-25308): Keychain read failed (OSStatus -25308)".
    throw AIAnalysisError::apiError(
        status, std::string(what) + " (OSStatus " + std::to_string(status) + ")");
}

} // namespace

std::string_view rawValue(Provider provider)
{
    return rows[static_cast<std::size_t>(provider)].rawValue;
}

template<> std::optional<Provider> fromRawValue<Provider>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const Provider> allCases<Provider>()
{
    return cases;
}

Provider AIAPIKeyStore::provider(AIProviderType type)
{
    switch (type) {
    case AIProviderType::claudeAPI:
        return Provider::anthropic;
    case AIProviderType::deepSeekAPI:
        return Provider::deepSeek;
    case AIProviderType::openAIAPI:
        break;
    }
    // Reached by openAIAPI, and by a value outside the enum, so the function has a result on every
    // path.
    return Provider::openAI;
}

void AIAPIKeyStore::save(const std::string &key, Provider provider)
{
    // Checked before the keyring is touched, so a rejected key leaves the stored one as it was.
    // Without it, load would later treat the saved bytes as no key.
    if (!UnicodeText::isValidUTF8(key))
        throw AIAnalysisError::apiError(0, "API key is not valid UTF-8");
    const std::string_view account = rawValue(provider);
    // Replacing the data of the existing item is one keyring call: deleting it first and then
    // adding a new one would leave no key at all when the add is refused.
    Status status = keyring().update(service, account, key);
    if (status == SecretStore::itemNotFound) {
        // Reached on the first save for a provider, when there is nothing to update yet.
        status = keyring().add(service, account, key);
        // Another thread or process added it meanwhile.
        if (status == SecretStore::duplicateItem)
            status = keyring().update(service, account, key);
    }
    if (status != SecretStore::success)
        fail("Keychain write failed", status);
}

std::optional<std::string> AIAPIKeyStore::load(Provider provider)
{
    std::optional<std::string> data;
    const Status status = keyring().copy(service, rawValue(provider), data);
    // Has to precede the general check below, which would turn a key that was never saved into an
    // exception.
    if (status == SecretStore::itemNotFound)
        return std::nullopt;
    if (status != SecretStore::success)
        fail("Keychain read failed", status);
    if (!data || data->empty() || !UnicodeText::isValidUTF8(*data))
        return std::nullopt;
    return data;
}

void AIAPIKeyStore::remove(Provider provider)
{
    const Status status = keyring().remove(service, rawValue(provider));
    if (status != SecretStore::success && status != SecretStore::itemNotFound)
        fail("Keychain delete failed", status);
}

void AIAPIKeyStore::removeLegacyOAuthTokens()
{
    (void)keyring().removeAll(legacyOAuthService);
}

// The exchange installs the replacement and fetches the previous pointer in one atomic step; a
// nested scope thus remembers the outer scope's keyring.
AIAPIKeyStore::ScopedKeyring::ScopedKeyring(Keyring &replacement)
    : m_previous(g_override.exchange(&replacement))
{ }

AIAPIKeyStore::ScopedKeyring::~ScopedKeyring()
{
    // Scopes must end in the reverse order of their creation. If an outer one ended first, the
    // inner one would put the outer replacement back after its scope was over.
    g_override.store(m_previous);
}
