#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Generic-password items of the desktop keyring (the Secret Service, through libsecret's
// synchronous calls), identified by service and account. There is no other place a secret is
// kept: without a running Secret Service every operation fails, it never falls back to a file.
// Outcomes are the keychain status numbers the rest of the system understands.
class SecretStore
{
public:
    using Status = std::int32_t;

    static constexpr Status success = 0;
    static constexpr Status duplicateItem = -25299;
    static constexpr Status itemNotFound = -25300;
    // No Secret Service on the session bus, or no session bus at all.
    static constexpr Status notAvailable = -25291;
    // The keyring is locked and could not be unlocked without the user.
    static constexpr Status interactionNotAllowed = -25308;
    // The user dismissed the keyring's unlock prompt.
    static constexpr Status userCanceled = -128;
    // A service or account that the keyring cannot hold (not UTF-8, or with a NUL).
    static constexpr Status invalidParameter = -50;
    // Any other failure of the Secret Service.
    static constexpr Status internalComponent = -2070;

    // Adds an item; duplicateItem when one with this service and account exists already.
    static Status add(std::string_view service, std::string_view account, std::string_view data);
    // Replaces the data of the existing item; itemNotFound when there is none.
    static Status update(std::string_view service, std::string_view account, std::string_view data);
    // Reads the data of the item into `data`; success with no data when the keyring answered
    // without a value.
    static Status copy(
        std::string_view service, std::string_view account, std::optional<std::string> &data);
    // Deletes every item with this service and account; itemNotFound when there was none.
    static Status remove(std::string_view service, std::string_view account);
    // Deletes every item of the service, whatever its account; itemNotFound when there was none.
    static Status removeAll(std::string_view service);
};
