#pragma once

#include "Models/UserFacingError.h"

#include <cstdint>

// A failure of the keychain store of a project's AWS credentials.
class KeychainError : public UserFacingError
{
public:
    enum class Kind {
        osError,
        duplicateItem,
        itemNotFound,
        unexpectedData,
    };

    // "Keychain error: " and the status in decimal.
    static KeychainError osError(std::int32_t status);
    static KeychainError duplicateItem();
    static KeychainError itemNotFound();
    static KeychainError unexpectedData();

    Kind kind() const { return m_kind; }
    // The keychain status of an osError; 0 for the other kinds.
    std::int32_t status() const { return m_status; }

private:
    KeychainError(Kind kind, std::int32_t status);

    Kind m_kind;
    std::int32_t m_status;
};
