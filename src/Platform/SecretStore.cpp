/*
 * Stores secrets in the desktop keyring through libsecret's blocking calls, which may wait while
 * the user answers a prompt. Every operation starts with begin(), which checks the names, obtains
 * the service and builds the attributes to match; any status but success ends the operation there.
 * Adding searches first and stores only when nothing matches, while reading, updating and deleting
 * work on the matches through withUnlockedItems(). Errors from libsecret become status codes in
 * failure(), and owning pointers release its objects on every early return.
 */
#include "Platform/SecretStore.h"

#include "Platform/Diagnostics.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

using Status = SecretStore::Status;

// These deleters need no null check, because unique_ptr calls its deleter only for a non-null
// pointer.
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct HashTableFree
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ValueFree
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ObjectFree
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
// Frees the list and also drops the reference it holds on each item.
struct ItemListFree
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};

using Error = std::unique_ptr<GError, ErrorFree>;
using Attributes = std::unique_ptr<GHashTable, HashTableFree>;
using Value = std::unique_ptr<SecretValue, ValueFree>;
using Service = std::unique_ptr<SecretService, ObjectFree>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Items are told apart by these two attributes alone, like generic passwords.
const SecretSchema *schema()
{
    // Built once, on first use, and kept for the life of the process, so the returned pointer
    // stays valid. Zero initialisation leaves the name after the last attribute null, which ends
    // the list for libsecret.
    static const SecretSchema instance = [] {
        SecretSchema s {};
        s.name = "com.nimbrel.GenericPassword";
        // Without the flag that ignores it, the schema name takes part in matching, so renaming
        // the schema would hide items already stored.
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &instance;
}

// The names are passed on as C strings and travel over D-Bus, which accepts only UTF-8. An
// embedded zero byte would cut a name short: "a", zero, "b" would address the items of "a".
bool isValidAttribute(std::string_view text)
{
    return text.find('\0') == std::string_view::npos
        && g_utf8_validate(text.data(), gssize(text.size()), nullptr);
}

// Separates a keyring that cannot be reached from one that answered with an error. The listed
// D-Bus codes mean a missing bus, service or object, or a service that failed to start; other
// D-Bus codes do not count. I/O errors count too, except cancellation. The error must not be null.
bool isUnavailable(const GError *error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
            return true;
        default:
            return false;
        }
    }
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED;
}

// Maps a failure of the Secret Service onto a status, and says on standard output what
// happened (the service's own words hold no secret).
Status failure(const char *operation, const Error &error, bool acquiring = false)
{
    Diagnostics::printLine(std::string("[Keychain] ") + operation
        + " failed: " + (error && error->message != nullptr ? error->message : ""));
    if (!error)
        return SecretStore::internalComponent;
    // The locked and cancelled cases are tested before `acquiring`, so they keep their own status
    // even while the service is being obtained. Any other error at that stage means the keyring is
    // not available.
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return SecretStore::interactionNotAllowed;
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
        return SecretStore::userCanceled;
    if (acquiring || isUnavailable(error.get()))
        return SecretStore::notAvailable;
    return SecretStore::internalComponent;
}

// One call's view of the keyring: the service with an open session and the item's attributes.
struct Request
{
    Service service;
    Attributes attributes;
    // Unless this is success, the service and attributes may be null and must not be used.
    Status status = SecretStore::success;
};

// Without an account the request matches every item of the service.
Request begin(
    const char *operation, std::string_view serviceName, std::optional<std::string_view> account)
{
    Request request;
    // Checked before the service is contacted, so a bad name neither starts the keyring nor waits
    // for it.
    if (!isValidAttribute(serviceName) || (account && !isValidAttribute(*account))) {
        request.status = SecretStore::invalidParameter;
        return request;
    }
    GError *raw = nullptr;
    // The session is opened here because secrets can only be passed to or from the service within
    // one.
    request.service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (!request.service) {
        request.status = failure(operation, Error(raw), true);
        return request;
    }
    // The views may lack a terminating zero, so they are copied for the variadic call. The table
    // takes its own copies of the values, so these strings may end with this function.
    const std::string s(serviceName);
    if (account) {
        const std::string a(*account);
        request.attributes.reset(
            secret_attributes_build(schema(), "service", s.c_str(), "account", a.c_str(), nullptr));
    } else {
        request.attributes.reset(secret_attributes_build(schema(), "service", s.c_str(), nullptr));
    }
    return request;
}

Value makeValue(std::string_view data)
{
    // The explicit length lets the secret hold any bytes, zeros included. libsecret copies them,
    // so the caller's buffer is not needed afterwards.
    return Value(secret_value_new(data.data(), gssize(data.size()), "application/octet-stream"));
}

// Every item with the request's attributes, in any collection, locked or not.
Status findItems(const char *operation, Request &request, SecretSearchFlags flags, ItemList &items)
{
    GError *raw = nullptr;
    items.reset(secret_service_search_sync(
        request.service.get(), schema(), request.attributes.get(), flags, nullptr, &raw));
    // GLib's empty list is a null pointer, so a null result can mean no match or a failure; only
    // the error tells which.
    if (raw != nullptr)
        return failure(operation, Error(raw));
    return SecretStore::success;
}

// Runs `act` on every matching item, unlocking each on the way (the keyring may ask the user).
// The plain lookup and clear calls pass over locked items, which would make a locked item look
// missing; searching first lets a locked one be reported as such.
template<typename Act>
Status withUnlockedItems(
    const char *operation, Request &request, SecretSearchFlags extraFlags, Act act)
{
    ItemList items;
    // Without SECRET_SEARCH_ALL the search would return one match at most, and removing a whole
    // service would miss the rest.
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extraFlags);
    if (const Status status = findItems(operation, request, flags, items);
        status != SecretStore::success)
        return status;
    if (!items)
        return SecretStore::itemNotFound;
    for (GList *node = items.get(); node != nullptr; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        // An item can still be locked after the search, for example when the user dismissed the
        // prompt. The walk stops there and undoes nothing: with three matches and the second
        // locked, a delete has already removed the first and leaves the third.
        if (secret_item_get_locked(item))
            return SecretStore::interactionNotAllowed;
        GError *raw = nullptr;
        if (!act(item, &raw))
            return failure(operation, Error(raw));
    }
    return SecretStore::success;
}

Status removeItems(std::string_view serviceName, std::optional<std::string_view> account)
{
    Request request = begin("delete", serviceName, account);
    if (request.status != SecretStore::success)
        return request.status;
    return withUnlockedItems(
        "delete", request, SECRET_SEARCH_NONE, [](SecretItem *item, GError **error) {
            return secret_item_delete_sync(item, nullptr, error);
        });
}

} // namespace

Status SecretStore::add(
    std::string_view serviceName, std::string_view account, std::string_view data)
{
    Request request = begin("add", serviceName, account);
    if (request.status != success)
        return request.status;

    ItemList existing;
    // Storing would replace an item with the same attributes, so existing ones are looked for
    // first. The search does not ask for unlocking: a locked match is still listed, and is
    // reported as a duplicate without a prompt.
    if (const Status status = findItems("add", request, SECRET_SEARCH_ALL, existing);
        status != success)
        return status;
    if (existing)
        return duplicateItem;

    // The label is what keyring managers show to the user, such as "mail (anna)" for service
    // "mail" and account "anna"; it plays no part in matching.
    const std::string label = std::string(serviceName) + " (" + std::string(account) + ")";
    const Value value = makeValue(data);
    GError *raw = nullptr;
    if (!secret_service_store_sync(request.service.get(), schema(), request.attributes.get(),
            SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw))
        return failure("add", Error(raw));
    return success;
}

Status SecretStore::update(
    std::string_view serviceName, std::string_view account, std::string_view data)
{
    Request request = begin("update", serviceName, account);
    if (request.status != success)
        return request.status;
    const Value value = makeValue(data);
    // Sets the secret on every match and creates nothing, so an unknown account gives
    // itemNotFound.
    return withUnlockedItems(
        "update", request, SECRET_SEARCH_NONE, [&](SecretItem *item, GError **error) {
            return secret_item_set_secret_sync(item, value.get(), nullptr, error);
        });
}

Status SecretStore::copy(
    std::string_view serviceName, std::string_view account, std::optional<std::string> &data)
{
    // Cleared before anything can fail, so an early return never leaves the caller with an older
    // secret.
    data.reset();
    Request request = begin("read", serviceName, account);
    if (request.status != success)
        return request.status;
    // The first item is the one read, as with a match limit of one.
    return withUnlockedItems(
        "read", request, SECRET_SEARCH_LOAD_SECRETS, [&](SecretItem *item, GError **) {
            // Once a secret is held, later matches leave it alone. A zero-length secret counts as
            // held, because the optional is then set.
            if (data)
                return TRUE;
            // The search already loaded the secrets, so this takes a reference to one in memory.
            // The bytes belong to that value and are copied out before it is released.
            const Value value(secret_item_get_secret(item));
            gsize length = 0;
            if (const gchar *bytes = value ? secret_value_get(value.get(), &length) : nullptr)
                data.emplace(bytes, length);
            return TRUE;
        });
}

Status SecretStore::remove(std::string_view serviceName, std::string_view account)
{
    return removeItems(serviceName, account);
}

Status SecretStore::removeAll(std::string_view serviceName)
{
    // Leaving out the account makes the request match every account of the service. If there are
    // none, the result is itemNotFound rather than success.
    return removeItems(serviceName, std::nullopt);
}
