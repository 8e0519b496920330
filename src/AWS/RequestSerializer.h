#pragma once

#include "AWS/Endpoint.h"
#include "AWS/HttpRequest.h"
#include "AWS/OperationRequest.h"
#include "AWS/ServiceDescriptor.h"

namespace AWS {

// The unsigned HTTP request for one operation call in the service's protocol, addressed to
// the endpoint (Host header included). Throws AWSError (configuration) for input the
// protocol cannot carry: a missing path label, a body that is not valid UTF-8.
HttpRequest serializeRequest(
    const ServiceDescriptor &service, const Endpoint &endpoint, const OperationRequest &request);

// Form parameters of an ec2 or query input, in the order they are sent.
std::vector<std::pair<std::string, std::string>> queryParameters(
    ServiceProtocol protocol, const nlohmann::json &input);

// "a=1&b=x%20y": names and values percent-encoded.
std::string formEncode(const std::vector<std::pair<std::string, std::string>> &parameters);

} // namespace AWS
