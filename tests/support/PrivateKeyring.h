#pragma once

#include "Platform/SecretStore.h"

#include "support/TestEnvironment.h"

#include <QUuid>

#include <cstdlib>
#include <string>

namespace nimbrel::test {

// The folder of the throwaway keyring that scripts/keyring-session started, or empty when the
// tests run outside it (then they must not write to whatever keyring the desktop has).
inline std::string privateKeyringDir()
{
    const char *dir = std::getenv("NIMBREL_TEST_KEYRING_DIR");
    return dir == nullptr ? std::string() : std::string(dir);
}

// An account name no other test process uses.
inline std::string uniqueAccount()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// For tests that talk to the real desktop keyring: skips them, with the reason, when there is
// no private keyring session; under CI its absence fails them.
class PrivateKeyringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NIMBREL_REQUIRE_OR_SKIP(!privateKeyringDir().empty(),
            "no private keyring session; run the tests through scripts/test "
            "(scripts/keyring-session)");
        const auto probe = SecretStore::remove("com.nimbrel.test-probe", uniqueAccount());
        NIMBREL_REQUIRE_OR_SKIP(probe == SecretStore::itemNotFound,
            "the private keyring does not answer (status " + std::to_string(probe) + ")");
    }
};

} // namespace nimbrel::test
