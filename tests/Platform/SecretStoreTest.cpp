/*
 * Checks SecretStore by the status each call returns, and KeychainService, which keeps AWS
 * credentials in the same keyring, by its errors. The fixture tests work in the keyring that
 * PrivateKeyringTest sets up and keep apart by account or service names made for each of them. The
 * two plain tests need conditions that would upset the others, no Secret Service at all and a
 * locked keyring, so each runs apart from them. Both also follow the failure up through
 * KeychainService, where the status becomes a number in the text of a KeychainError.
 */
#include "Platform/SecretStore.h"
#include "Services/KeychainError.h"
#include "Services/KeychainService.h"

#include "support/PrivateKeyring.h"
#include "support/ScopedEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using nimbrel::test::anyFileContains;
using nimbrel::test::uniqueAccount;

constexpr std::string_view testService = "com.nimbrel.test-secret-store";

class SecretStoreTest : public nimbrel::test::PrivateKeyringTest
{
protected:
    void TearDown() override
    {
        // TearDown runs for a skipped test too, and then the keyring is left alone. The status is
        // dropped because a test that has already deleted its item gets itemNotFound here.
        if (!IsSkipped())
            SecretStore::remove(testService, m_account);
    }
    // GoogleTest builds a new fixture object for each test, so the name is made anew each time.
    const std::string m_account = uniqueAccount();
};

TEST_F(SecretStoreTest, StatusesOfEachOperation)
{
    std::optional<std::string> data;
    // With nothing stored, all three report the missing item. In particular, update does not
    // create one.
    EXPECT_EQ(SecretStore::copy(testService, m_account, data), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::update(testService, m_account, "x"), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::remove(testService, m_account), SecretStore::itemNotFound);

    // The explicit length keeps the NUL: 5 letters, the NUL and 8 more characters make 14. Built
    // from the literal alone, the string would end after "first".
    const std::string bytes("first\0with nul", 14);
    EXPECT_EQ(SecretStore::add(testService, m_account, bytes), SecretStore::success);
    // A second add under the same name is refused and does not overwrite. Replacing a value is the
    // work of update, further down.
    EXPECT_EQ(SecretStore::add(testService, m_account, "second"), SecretStore::duplicateItem);
    EXPECT_EQ(SecretStore::copy(testService, m_account, data), SecretStore::success);
    EXPECT_EQ(data, bytes) << "a refused add leaves the item as it was";

    EXPECT_EQ(SecretStore::update(testService, m_account, "second"), SecretStore::success);
    EXPECT_EQ(SecretStore::copy(testService, m_account, data), SecretStore::success);
    EXPECT_EQ(data, "second");

    // Items are told apart by service and account both.
    std::optional<std::string> other;
    EXPECT_EQ(SecretStore::copy("com.nimbrel.other", m_account, other), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy(testService, m_account + "x", other), SecretStore::itemNotFound);

    EXPECT_EQ(SecretStore::remove(testService, m_account), SecretStore::success);
    EXPECT_EQ(SecretStore::copy(testService, m_account, data), SecretStore::itemNotFound);

    // An account name must be text without a NUL. The length 3 keeps the "b" behind the NUL in the
    // string, and 0xff on the next call is a byte that occurs in no UTF-8 sequence.
    EXPECT_EQ(
        SecretStore::add(testService, std::string("a\0b", 3), "x"), SecretStore::invalidParameter);
    EXPECT_EQ(SecretStore::add(testService, "\xff", "x"), SecretStore::invalidParameter);
}

TEST_F(SecretStoreTest, RemoveAllDeletesEveryAccountOfOneServiceOnly)
{
    const std::string service = "com.nimbrel.test-remove-all-" + uniqueAccount();
    // The neighbour's name begins with the whole of the service's name, so a removeAll that
    // matched by prefix would delete this item too and fail the last checks.
    const std::string neighbour = service + "-neighbour";
    // A service without items gives itemNotFound, not success.
    EXPECT_EQ(SecretStore::removeAll(service), SecretStore::itemNotFound);
    ASSERT_EQ(SecretStore::add(service, "one", "1"), SecretStore::success);
    ASSERT_EQ(SecretStore::add(service, "two", "2"), SecretStore::success);
    ASSERT_EQ(SecretStore::add(neighbour, "one", "kept"), SecretStore::success);

    EXPECT_EQ(SecretStore::removeAll(service), SecretStore::success);
    std::optional<std::string> data;
    EXPECT_EQ(SecretStore::copy(service, "one", data), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy(service, "two", data), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy(neighbour, "one", data), SecretStore::success);
    EXPECT_EQ(data, "kept");
    // TearDown deletes only m_account under testService, so the surviving item has to be deleted
    // here.
    SecretStore::remove(neighbour, "one");
}

// Saves credentials, makes sure that the keyring's files have changed, and then searches them.
// Without the middle step the search would also pass if the item had not been written yet.
TEST_F(SecretStoreTest, SavedCredentialsAreNotOnDiskInTheClear)
{
    const QString keyrings = QString::fromStdString(nimbrel::test::privateKeyringDir());
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const std::string secret = "plaintextCanary" + uniqueAccount();
    const std::string account = m_account;

    // Joins the contents of the files directly in the keyring directory, subdirectories left out.
    // It reads them anew on each call, which makes the comparison of before and after possible.
    const auto fingerprint = [&] {
        QByteArray all;
        QDirIterator it(keyrings, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    };
    const QByteArray before = fingerprint();

    KeychainService::save(
        AWSCredentials {"AKIACANARY", secret, "eu-west-1", std::nullopt}, account);
    EXPECT_EQ(KeychainService::load(account).secretAccessKey, secret);
    EXPECT_NE(fingerprint(), before) << "the keyring wrote the item to its files";

    // The searches share this count, and it must end above zero: a search that met no file would
    // find no secret either.
    int filesSeen = 0;
    EXPECT_FALSE(anyFileContains(keyrings, QByteArray::fromStdString(secret), filesSeen));
    EXPECT_FALSE(anyFileContains(home, QByteArray::fromStdString(secret), filesSeen));
    EXPECT_FALSE(anyFileContains(home, QByteArrayLiteral("AKIACANARY"), filesSeen));
    EXPECT_GT(filesSeen, 0);

    KeychainService::remove(account);
    EXPECT_THROW(KeychainService::load(account), KeychainError);
}

// Without a Secret Service every operation fails with "not available", and nothing is written
// anywhere instead. Runs in a fresh process so that no connection of this one is reused.
TEST(SecretStoreWithoutService, FailsAndNeverFallsBackToAFile)
{
    // The threadsafe style starts the test binary again for the child, where the fast style would
    // only fork this process with its state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir home;
    const std::string homePath = home.path().toStdString();
    // The statement runs in the child, so the changed environment does not reach later tests. The
    // checks are gathered in ok and leave through the exit code, which is what the parent can see.
    EXPECT_EXIT(
        {
            nimbrel::test::ScopedEnvironment env;
            env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + homePath + "/no-bus");
            env.set("HOME", homePath);
            env.set("XDG_DATA_HOME", homePath + "/data");
            env.set("XDG_RUNTIME_DIR", homePath);
            env.unset("DISPLAY");
            std::optional<std::string> data;
            bool ok = SecretStore::add(testService, "a", "secret") == SecretStore::notAvailable
                && SecretStore::update(testService, "a", "s") == SecretStore::notAvailable
                && SecretStore::copy(testService, "a", data) == SecretStore::notAvailable
                && SecretStore::remove(testService, "a") == SecretStore::notAvailable;
            try {
                KeychainService::save(AWSCredentials {"a", "secret", "r", std::nullopt}, "a");
                ok = false;
            } catch (const KeychainError &error) {
                // The error must carry this very number. An earlier wrong status keeps ok false
                // whatever is caught here.
                ok = ok && std::string(error.what()) == "Keychain error: -25291";
            }
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(homePath)) << "nothing stored in a file instead";
}

// A locked keyring that cannot ask the user (no display for its prompt) refuses every access
// with "interaction not allowed". It runs in a keyring session of its own, since locking the
// shared one would disturb the tests running beside it.
TEST(SecretStoreLocked, RefusesAccessWithoutUnlocking)
{
    NIMBREL_IN_OWN_KEYRING_SESSION("NIMBREL_LOCKED_KEYRING_CHILD");
    const std::string account = uniqueAccount();
    // Both items are stored while the keyring is still open, so the refusals below concern items
    // that exist.
    ASSERT_EQ(SecretStore::add(testService, account, "before"), SecretStore::success);
    KeychainService::save(AWSCredentials {"a", "s", "r", std::nullopt}, account);
    // Ends the test if locking fails. Against an open keyring the calls below would succeed and
    // change the items.
    ASSERT_NO_FATAL_FAILURE(nimbrel::test::lockTheKeyring());

    std::optional<std::string> data;
    // The account is a new one, so the refusal cannot come from a duplicate.
    EXPECT_EQ(SecretStore::add(testService, uniqueAccount(), "x"), SecretStore::interactionNotAllowed);
    EXPECT_EQ(SecretStore::update(testService, account, "after"), SecretStore::interactionNotAllowed);
    EXPECT_EQ(SecretStore::copy(testService, account, data), SecretStore::interactionNotAllowed);
    EXPECT_EQ(data, std::nullopt);
    EXPECT_EQ(SecretStore::remove(testService, account), SecretStore::interactionNotAllowed);
    // A locked item must look neither missing to load nor deleted to remove, so both have to throw
    // with the keyring's number.
    try {
        KeychainService::load(account);
        ADD_FAILURE() << "read a locked item";
    } catch (const KeychainError &error) {
        EXPECT_STREQ(error.what(), "Keychain error: -25308");
    }
    try {
        KeychainService::remove(account);
        ADD_FAILURE() << "a locked item reported as deleted";
    } catch (const KeychainError &error) {
        EXPECT_STREQ(error.what(), "Keychain error: -25308");
    }
}

} // namespace
