#pragma once

#include "AWS/Credentials/CredentialsProvider.h"
#include "AWS/ServiceClient.h"

#include <memory>
#include <string>

namespace AWS {

// The clients the resolvers call STS, the single sign-on portal, its token service and the
// sign-in token endpoint with: the standard settings of the layer, the endpoint overrides
// included. `signer` is null for calls that carry their own authorisation (a bearer token, a
// client secret, a web identity token or a DPoP proof) and are sent unsigned.
ServiceClient credentialServiceClient(const ServiceDescriptor &service, const std::string &region,
    std::shared_ptr<CredentialsProvider> signer = nullptr);

// Reads a required text member of a credentials answer; an answer without it is a malformed
// answer, reported without its contents.
std::string requiredMember(const AnswerNode &node, const char *name, const std::string &operation);

} // namespace AWS
