#include "Services/KeychainError.h"

#include <string>

namespace {

std::string describe(KeychainError::Kind kind, std::int32_t status)
{
    switch (kind) {
    case KeychainError::Kind::osError:
        return "Keychain error: " + std::to_string(status);
    case KeychainError::Kind::duplicateItem:
        return "Credentials already exist for this project.";
    case KeychainError::Kind::itemNotFound:
        return "No credentials found for this project.";
    case KeychainError::Kind::unexpectedData:
        break;
    }
    return "Could not decode stored credentials.";
}

} // namespace

KeychainError::KeychainError(Kind kind, std::int32_t status)
    : UserFacingError(describe(kind, status))
    , m_kind(kind)
    , m_status(status)
{ }

KeychainError KeychainError::osError(std::int32_t status)
{
    return KeychainError(Kind::osError, status);
}

KeychainError KeychainError::duplicateItem()
{
    return KeychainError(Kind::duplicateItem, 0);
}

KeychainError KeychainError::itemNotFound()
{
    return KeychainError(Kind::itemNotFound, 0);
}

KeychainError KeychainError::unexpectedData()
{
    return KeychainError(Kind::unexpectedData, 0);
}
