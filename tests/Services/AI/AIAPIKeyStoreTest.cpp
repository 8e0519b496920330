/*
 * Checks the store of AI provider keys against a keyring: saving, replacing, loading and deleting,
 * what reads as no key, and the error text of a refused operation. Tests also go past the store to
 * SecretStore, either to plant data or to see what the store left behind. Where a write has to
 * fail, a ScopedKeyring puts a refusing keyring in place for the length of a block. The fixture
 * clears the providers' entries before each test, and the locked case has a session marker of its
 * own.
 */
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/AIAnalysisError.h"

#include "support/PrivateKeyring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Provider = AIAPIKeyStore::Provider;
using nimbrel::test::insideOwnKeyringSession;

constexpr const char *sessionMarker = "NIMBREL_AI_KEY_STORE_SESSION";
constexpr const char *lockedMarker = "NIMBREL_AI_KEY_STORE_LOCKED_SESSION";

// Runs the operation and returns the text of the AIAnalysisError it throws, after checking that
// its kind is apiError. If nothing is thrown, the test is marked as failed and goes on with an
// empty text. An exception of another type is not caught here and ends the test.
std::string failureText(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const AIAnalysisError &error) {
        EXPECT_EQ(error.kind(), AIAnalysisError::Kind::apiError);
        return error.what();
    }
    ADD_FAILURE() << "did not fail";
    return {};
}

TEST(AIAPIKeyStoreProvider, AccountsAndTheEntryOfEachProviderChoice)
{
    struct Row
    {
        Provider provider;
        const char *account;
        AIProviderType choice;
    };
    const std::vector<Row> rows {
        {Provider::openAI, "openai-api-key", AIProviderType::openAIAPI},
        {Provider::anthropic, "anthropic-api-key", AIProviderType::claudeAPI},
        {Provider::deepSeek, "deepseek-api-key", AIProviderType::deepSeekAPI},
    };
    // Ties the table to the enum: a provider added there without a row here fails at this point.
    ASSERT_EQ(allCases<Provider>().size(), rows.size());
    for (const Row &row : rows) {
        // The raw value is also the account name of the stored item, so a changed spelling would
        // leave keys saved earlier out of reach. The table is checked in both directions.
        EXPECT_EQ(rawValue(row.provider), row.account);
        EXPECT_EQ(fromRawValue<Provider>(row.account), row.provider);
        EXPECT_EQ(AIAPIKeyStore::provider(row.choice), row.provider);
    }
    // The lookup minds upper and lower case, and an unknown value gives nullopt, not a default
    // provider.
    EXPECT_EQ(fromRawValue<Provider>("OpenAI-API-Key"), std::nullopt);
    EXPECT_EQ(AIAPIKeyStore::service, "com.nimbrel.ai-api-keys");
}

// Refuses every write and passes everything else to the desktop keyring, as a keyring does
// that is full or read-only.
class WriteRefusingKeyring final : public AIAPIKeyStore::Keyring
{
public:
    // This status is the -2070 in the messages that the failing saves are expected to give.
    static constexpr SecretStore::Status refusal = SecretStore::internalComponent;

    // Both add and update refuse, so a save fails whether it stores a first key or replaces one.
    SecretStore::Status add(std::string_view, std::string_view, std::string_view) override
    {
        return refusal;
    }
    SecretStore::Status update(std::string_view, std::string_view, std::string_view) override
    {
        return refusal;
    }
    SecretStore::Status copy(std::string_view service, std::string_view account,
        std::optional<std::string> &data) override
    {
        return SecretStore::copy(service, account, data);
    }
    SecretStore::Status remove(std::string_view service, std::string_view account) override
    {
        return SecretStore::remove(service, account);
    }
    SecretStore::Status removeAll(std::string_view service) override
    {
        return SecretStore::removeAll(service);
    }
};

// The store's accounts have fixed names, so each of these runs in a keyring session of its own.
class AIAPIKeyStoreKeyring : public testing::Test
{
protected:
    void SetUp() override
    {
        // Outside the session made for these tests, the calls would delete keys from whatever
        // keyring the process reaches.
        if (insideOwnKeyringSession(sessionMarker)) {
            for (const Provider provider : allCases<Provider>())
                AIAPIKeyStore::remove(provider);
        }
    }
};

TEST_F(AIAPIKeyStoreKeyring, SaveReplaceLoadRemove)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(sessionMarker);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), std::nullopt) << "never saved";
    EXPECT_NO_THROW(AIAPIKeyStore::remove(Provider::openAI)) << "deleting nothing succeeds";

    AIAPIKeyStore::save("  sk-first key \n", Provider::openAI);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), "  sk-first key \n") << "kept as given";

    // A second save replaces the key, although SecretStore::add refuses an account that already
    // exists.
    AIAPIKeyStore::save("sk-second", Provider::openAI);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), "sk-second");

    // The three entries are independent.
    AIAPIKeyStore::save("anthropic-key", Provider::anthropic);
    AIAPIKeyStore::save("deepseek-key", Provider::deepSeek);
    AIAPIKeyStore::remove(Provider::anthropic);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::anthropic), std::nullopt);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), "sk-second");
    EXPECT_EQ(AIAPIKeyStore::load(Provider::deepSeek), "deepseek-key");

    // A replaced key leaves nothing behind once its entry is deleted.
    AIAPIKeyStore::remove(Provider::openAI);
    // Asks SecretStore and not load, because load also gives nullopt for an item it cannot use, as
    // the next test shows. The status itemNotFound proves that the item is gone.
    std::optional<std::string> data;
    EXPECT_EQ(SecretStore::copy(AIAPIKeyStore::service, "openai-api-key", data),
        SecretStore::itemNotFound);
}

TEST_F(AIAPIKeyStoreKeyring, StoredDataThatIsNoKeyReadsAsNone)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(sessionMarker);
    // Planted through SecretStore, so that load meets an item that exists but holds no key.
    ASSERT_EQ(SecretStore::add(AIAPIKeyStore::service, "openai-api-key", ""), SecretStore::success);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), std::nullopt) << "empty";
    // The bytes 0xff and 0xfe occur in no UTF-8 text. The store's own save refuses such keys, so
    // this one has to be added directly.
    ASSERT_EQ(SecretStore::add(AIAPIKeyStore::service, "deepseek-api-key", "sk-\xff\xfe"),
        SecretStore::success);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::deepSeek), std::nullopt) << "not UTF-8";
}

TEST_F(AIAPIKeyStoreKeyring, AFailedSaveKeepsThePreviousKey)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(sessionMarker);
    AIAPIKeyStore::save("sk-old", Provider::anthropic);

    // 0xc3 opens a two-byte UTF-8 sequence, but "(" is 0x28 and cannot continue it. The code in
    // the text is 0 here, while the refused writes below carry the keyring's status.
    EXPECT_EQ(failureText([] { AIAPIKeyStore::save("sk-\xc3(", Provider::anthropic); }),
        "API error (0): API key is not valid UTF-8");
    EXPECT_EQ(AIAPIKeyStore::load(Provider::anthropic), "sk-old");

    {
        WriteRefusingKeyring refusing;
        // Objects are destroyed in reverse order, so the keyring declared first outlives the scope
        // that refers to it. The block closes before the final loads.
        const AIAPIKeyStore::ScopedKeyring scope(refusing);
        EXPECT_EQ(failureText([] { AIAPIKeyStore::save("sk-new", Provider::anthropic); }),
            "API error (-2070): Keychain write failed (OSStatus -2070)");
        EXPECT_EQ(failureText([] { AIAPIKeyStore::save("sk-new", Provider::openAI); }),
            "API error (-2070): Keychain write failed (OSStatus -2070)")
            << "a first save refused alike";
    }
    EXPECT_EQ(AIAPIKeyStore::load(Provider::anthropic), "sk-old");
    // The refused first save must not leave an entry behind, not even an empty one.
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), std::nullopt);
}

TEST_F(AIAPIKeyStoreKeyring, LegacyCleanUpDeletesEveryItemOfTheRetiredServiceOnly)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(sessionMarker);
    EXPECT_NO_THROW(AIAPIKeyStore::removeLegacyOAuthTokens()) << "nothing to delete";

    ASSERT_EQ(SecretStore::add(AIAPIKeyStore::legacyOAuthService, "access-token", "a"),
        SecretStore::success);
    ASSERT_EQ(SecretStore::add(AIAPIKeyStore::legacyOAuthService, "refresh-token", "r"),
        SecretStore::success);
    // This item and the key saved next belong to other services and must outlive the clean-up. A
    // clean-up that reached beyond its own service would take one of them along.
    ASSERT_EQ(SecretStore::add("com.nimbrel.credentials", "project", "{}"), SecretStore::success);
    AIAPIKeyStore::save("sk-kept", Provider::openAI);

    AIAPIKeyStore::removeLegacyOAuthTokens();

    std::optional<std::string> data;
    EXPECT_EQ(SecretStore::copy(AIAPIKeyStore::legacyOAuthService, "access-token", data),
        SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy(AIAPIKeyStore::legacyOAuthService, "refresh-token", data),
        SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy("com.nimbrel.credentials", "project", data), SecretStore::success);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::openAI), "sk-kept");
}

TEST_F(AIAPIKeyStoreKeyring, KeysAppearInNoOutputAndNoFile)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(sessionMarker);
    // The generated part keeps the key from turning up anywhere by chance. The second key is this
    // one with "-2" added, so a search for the first finds both.
    const std::string key = "sk-canary-" + nimbrel::test::uniqueAccount();
    // The capture spans a first save, a replacement, a load and a refused save, so output on the
    // failure path is searched too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AIAPIKeyStore::save(key, Provider::deepSeek);
    AIAPIKeyStore::save(key + "-2", Provider::deepSeek);
    EXPECT_EQ(AIAPIKeyStore::load(Provider::deepSeek), key + "-2");
    {
        WriteRefusingKeyring refusing;
        const AIAPIKeyStore::ScopedKeyring scope(refusing);
        EXPECT_THROW(AIAPIKeyStore::save(key, Provider::deepSeek), AIAnalysisError);
    }
    // Both captures end before the searches, so that a failure message of theirs is printed and
    // not swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(key), std::string::npos) << out;
    EXPECT_EQ(err.find(key), std::string::npos) << err;

    int filesSeen = 0;
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    EXPECT_FALSE(nimbrel::test::anyFileContains(home, QByteArray::fromStdString(key), filesSeen));
    EXPECT_GT(filesSeen, 0) << "the keyring's own file is there";
}

// A locked keyring that cannot ask anyone to unlock it is a failure of every operation, with
// the keyring's status, never a missing key.
TEST(AIAPIKeyStoreLocked, EveryOperationReportsTheKeyringStatus)
{
    NIMBREL_IN_OWN_KEYRING_SESSION(lockedMarker);
    // The key exists before the lock, so a nullopt from load would wrongly report it as missing.
    AIAPIKeyStore::save("sk-before-lock", Provider::openAI);
    ASSERT_NO_FATAL_FAILURE(nimbrel::test::lockTheKeyring());

    // The three texts differ in the word for the operation, read, write or delete, and give the
    // same status both as the error's code and in the message.
    EXPECT_EQ(failureText([] { AIAPIKeyStore::load(Provider::openAI); }),
        "API error (-25308): Keychain read failed (OSStatus -25308)");
    EXPECT_EQ(failureText([] { AIAPIKeyStore::save("sk-after", Provider::openAI); }),
        "API error (-25308): Keychain write failed (OSStatus -25308)");
    EXPECT_EQ(failureText([] { AIAPIKeyStore::remove(Provider::openAI); }),
        "API error (-25308): Keychain delete failed (OSStatus -25308)");
    // The clean-up does not throw here although the keyring is locked. This test has stored no
    // legacy item.
    EXPECT_NO_THROW(AIAPIKeyStore::removeLegacyOAuthTokens());
}

} // namespace
