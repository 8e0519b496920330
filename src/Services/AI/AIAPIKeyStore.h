#pragma once

#include "Models/AIProviderType.h"
#include "Models/EnumText.h"
#include "Platform/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>

// One API key per AI provider in the desktop keyring: service "com.nimbrel.ai-api-keys", the
// provider's account, the key's bytes exactly as given. Nothing is cached, so a key saved in
// the settings is used by the very next request. Synchronous; callable from any thread.
// Failures throw AIAnalysisError (apiError) with the keyring's status number.
class AIAPIKeyStore
{
public:
    // The keyring account of each provider's key is its stored value.
    enum class Provider {
        openAI,
        anthropic,
        deepSeek,
    };

    static constexpr std::string_view service = "com.nimbrel.ai-api-keys";
    // The retired sign-in service, whose items are only ever deleted.
    static constexpr std::string_view legacyOAuthService = "com.nimbrel.openai-oauth";

    // The entry that holds the key of a provider choice.
    static Provider provider(AIProviderType type);

    // Stores the key, replacing the data of the provider's item in one keyring call, so a
    // refused write keeps the key that was there. "API key is not valid UTF-8" (code 0) or
    // "Keychain write failed (OSStatus <status>)".
    static void save(const std::string &key, Provider provider);
    // The stored key as it was saved; nothing when there is no item, or its data is missing,
    // empty or not UTF-8. "Keychain read failed (OSStatus <status>)" for any other failure,
    // a locked keyring among them.
    static std::optional<std::string> load(Provider provider);
    // A missing item counts as deleted. "Keychain delete failed (OSStatus <status>)".
    static void remove(Provider provider);
    // Deletes every item of the retired sign-in service; reports nothing.
    static void removeLegacyOAuthTokens();

    // The keyring calls behind the store: the desktop keyring, unless a test puts one of its
    // own in place (ScopedKeyring) for outcomes the real one cannot be made to give on demand.
    class Keyring
    {
    public:
        virtual ~Keyring() = default;
        virtual SecretStore::Status add(
            std::string_view service, std::string_view account, std::string_view data)
            = 0;
        virtual SecretStore::Status update(
            std::string_view service, std::string_view account, std::string_view data)
            = 0;
        virtual SecretStore::Status copy(
            std::string_view service, std::string_view account, std::optional<std::string> &data)
            = 0;
        virtual SecretStore::Status remove(std::string_view service, std::string_view account) = 0;
        virtual SecretStore::Status removeAll(std::string_view service) = 0;
    };

    class ScopedKeyring
    {
    public:
        explicit ScopedKeyring(Keyring &keyring);
        ~ScopedKeyring();
        ScopedKeyring(const ScopedKeyring &) = delete;
        ScopedKeyring &operator=(const ScopedKeyring &) = delete;

    private:
        Keyring *m_previous;
    };
};

std::string_view rawValue(AIAPIKeyStore::Provider provider);

template<>
std::optional<AIAPIKeyStore::Provider> fromRawValue<AIAPIKeyStore::Provider>(std::string_view text);
template<> std::span<const AIAPIKeyStore::Provider> allCases<AIAPIKeyStore::Provider>();
