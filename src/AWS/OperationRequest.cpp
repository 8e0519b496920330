/*
 * Builds operation calls in two forms: rpc() sets name and input and keeps the default POST to
 * "/", while rest() takes its own method and URI.
 */
#include "AWS/OperationRequest.h"

namespace AWS {

OperationRequest OperationRequest::rpc(std::string name, nlohmann::json input)
{
    OperationRequest request;
    request.name = std::move(name);
    request.input = std::move(input);
    return request;
}

OperationRequest OperationRequest::rest(
    std::string name, std::string method, std::string requestUri)
{
    OperationRequest request;
    request.name = std::move(name);
    request.method = std::move(method);
    request.requestUri = std::move(requestUri);
    request.input = nullptr; // no body until the caller gives one
    return request;
}

} // namespace AWS
