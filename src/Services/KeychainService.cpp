#include "Services/KeychainService.h"

#include "Platform/SecretStore.h"
#include "Services/KeychainError.h"

void KeychainService::save(const AWSCredentials &credentials, const std::string &account)
{
    const std::string data = credentials.toJSON();
    SecretStore::Status status = SecretStore::add(service, account, data);
    if (status == SecretStore::duplicateItem)
        status = SecretStore::update(service, account, data);
    if (status != SecretStore::success)
        throw KeychainError::osError(status);
}

AWSCredentials KeychainService::load(const std::string &account)
{
    std::optional<std::string> data;
    const SecretStore::Status status = SecretStore::copy(service, account, data);
    if (status == SecretStore::itemNotFound)
        throw KeychainError::itemNotFound();
    if (status != SecretStore::success)
        throw KeychainError::osError(status);
    if (!data)
        throw KeychainError::unexpectedData();
    return AWSCredentials::fromJSON(*data);
}

void KeychainService::remove(const std::string &account)
{
    const SecretStore::Status status = SecretStore::remove(service, account);
    if (status != SecretStore::success && status != SecretStore::itemNotFound)
        throw KeychainError::osError(status);
}
