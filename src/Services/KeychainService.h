#pragma once

#include "Services/AWSCredentials.h"

#include <string>
#include <string_view>

// Each project's AWSCredentials as JSON in one keyring item: service "com.nimbrel.credentials",
// account the project's credential id. Synchronous; holds no state.
class KeychainService
{
public:
    static constexpr std::string_view service = "com.nimbrel.credentials";

    // Adds the item, or replaces the data of the one already there. Throws KeychainError
    // (osError) or EncodingError; on failure the earlier item stays as it was.
    static void save(const AWSCredentials &credentials, const std::string &account);
    // Throws KeychainError (itemNotFound, unexpectedData, osError), or DecodingError when the
    // stored JSON does not decode.
    static AWSCredentials load(const std::string &account);
    // Deleting an account that has no item succeeds. Throws KeychainError (osError).
    static void remove(const std::string &account);
};
