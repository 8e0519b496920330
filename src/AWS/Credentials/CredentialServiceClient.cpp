/*
 * Builds service clients for the credential resolvers and checks the required text members of
 * their answers.
 */
#include "AWS/Credentials/CredentialServiceClient.h"

#include "AWS/AWSError.h"

#include <stdexcept>

namespace AWS {
namespace {

// Stands in where a client needs a provider but every call it makes is unsigned.
class UnsignedCallsOnly final : public CredentialsProvider
{
public:
    Credentials resolve() override
    {
        // Reached when a request on such a client was not marked unsigned. It is a logic_error, so
        // resolvers that catch AWSError do not report it as a refused login.
        throw std::logic_error("This client makes unsigned calls only.");
    }
};

} // namespace

ServiceClient credentialServiceClient(const ServiceDescriptor &service, const std::string &region,
    std::shared_ptr<CredentialsProvider> signer)
{
    ClientConfiguration configuration;
    configuration.service = service;
    configuration.region = region;
    configuration.credentialsProvider
        = signer ? std::move(signer) : std::make_shared<UnsignedCallsOnly>();
    return ServiceClient(std::move(configuration));
}

std::string requiredMember(const AnswerNode &node, const char *name, const std::string &operation)
{
    const std::optional<std::string> value = node[name].string();
    // An empty text counts as missing, so a blank key or token is refused here and not first when
    // a request is signed with it.
    if (!value || value->empty())
        throw AWSError(
            AWSError::Kind::malformedResponse, "The " + operation + " answer has no " + name + ".");
    return *value;
}

} // namespace AWS
