#include "Platform/SecretStore.h"
#include "Services/KeychainError.h"
#include "Services/KeychainService.h"

#include "support/PrivateKeyring.h"
#include "support/ScopedEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using nimbrel::test::uniqueAccount;

constexpr std::string_view kService = "com.nimbrel.test-secret-store";

class SecretStoreTest : public nimbrel::test::PrivateKeyringTest
{
protected:
    void TearDown() override
    {
        if (!IsSkipped())
            SecretStore::remove(kService, m_account);
    }
    const std::string m_account = uniqueAccount();
};

TEST_F(SecretStoreTest, StatusesOfEachOperation)
{
    std::optional<std::string> data;
    EXPECT_EQ(SecretStore::copy(kService, m_account, data), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::update(kService, m_account, "x"), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::remove(kService, m_account), SecretStore::itemNotFound);

    const std::string bytes("first\0with nul", 14);
    EXPECT_EQ(SecretStore::add(kService, m_account, bytes), SecretStore::success);
    EXPECT_EQ(SecretStore::add(kService, m_account, "second"), SecretStore::duplicateItem);
    EXPECT_EQ(SecretStore::copy(kService, m_account, data), SecretStore::success);
    EXPECT_EQ(data, bytes) << "a refused add leaves the item as it was";

    EXPECT_EQ(SecretStore::update(kService, m_account, "second"), SecretStore::success);
    EXPECT_EQ(SecretStore::copy(kService, m_account, data), SecretStore::success);
    EXPECT_EQ(data, "second");

    // Items are told apart by service and account both.
    std::optional<std::string> other;
    EXPECT_EQ(SecretStore::copy("com.nimbrel.other", m_account, other), SecretStore::itemNotFound);
    EXPECT_EQ(SecretStore::copy(kService, m_account + "x", other), SecretStore::itemNotFound);

    EXPECT_EQ(SecretStore::remove(kService, m_account), SecretStore::success);
    EXPECT_EQ(SecretStore::copy(kService, m_account, data), SecretStore::itemNotFound);

    EXPECT_EQ(
        SecretStore::add(kService, std::string("a\0b", 3), "x"), SecretStore::invalidParameter);
    EXPECT_EQ(SecretStore::add(kService, "\xff", "x"), SecretStore::invalidParameter);
}

// Every byte under `folder`, file by file.
bool anyFileContains(const QString &folder, const QByteArray &needle, int &filesSeen)
{
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++filesSeen;
        if (file.readAll().contains(needle))
            return true;
    }
    return false;
}

TEST_F(SecretStoreTest, SavedCredentialsAreNotOnDiskInTheClear)
{
    const QString keyrings = QString::fromStdString(nimbrel::test::privateKeyringDir());
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const std::string secret = "plaintextCanary" + uniqueAccount();
    const std::string account = m_account;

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
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir home;
    const std::string homePath = home.path().toStdString();
    EXPECT_EXIT(
        {
            nimbrel::test::ScopedEnvironment env;
            env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + homePath + "/no-bus");
            env.set("HOME", homePath);
            env.set("XDG_DATA_HOME", homePath + "/data");
            env.set("XDG_RUNTIME_DIR", homePath);
            env.unset("DISPLAY");
            std::optional<std::string> data;
            bool ok = SecretStore::add(kService, "a", "secret") == SecretStore::notAvailable
                && SecretStore::update(kService, "a", "s") == SecretStore::notAvailable
                && SecretStore::copy(kService, "a", data) == SecretStore::notAvailable
                && SecretStore::remove(kService, "a") == SecretStore::notAvailable;
            try {
                KeychainService::save(AWSCredentials {"a", "secret", "r", std::nullopt}, "a");
                ok = false;
            } catch (const KeychainError &error) {
                ok = ok && std::string(error.what()) == "Keychain error: -25291";
            }
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(homePath)) << "nothing stored in a file instead";
}

} // namespace
