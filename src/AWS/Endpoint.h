#pragma once

#include "AWS/ServiceDescriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace AWS {

// Where one client sends its requests and how it signs them.
struct Endpoint
{
    std::string scheme = "https";
    std::string host;
    std::optional<int> port;
    // Prefix of every request path (from an override URL such as http://host/prefix);
    // empty or starting with "/" and without a trailing "/".
    std::string basePath;
    std::string signingRegion;
    std::string signingName;

    // host, or host:port when a port is given; the Host header.
    std::string authority() const;
    // scheme://authority + basePath
    std::string baseURL() const;

    // The endpoint of a service in the aws partition for a region: <prefix>.<region>.amazonaws.com,
    // or the service's global host signed for its global region. The SDK settings
    // AWS_ENDPOINT_URL_<SERVICE_ID> and then AWS_ENDPOINT_URL, when set and not empty, replace
    // scheme, host, port and base path; the signing region stays. They apply to the sign-in
    // services too, so plain http is accepted only for this computer (a local emulator): a
    // setting left over from one would otherwise send keys and tokens in the clear.
    // Throws AWSError (configuration) for a malformed region or override.
    static Endpoint resolve(const ServiceDescriptor &service, const std::string &region);

    // "AWS_ENDPOINT_URL_" + the service id upper-cased with blanks as underscores.
    static std::string overrideVariableName(const ServiceDescriptor &service);
};

// 127.0.0.0/8, ::1 and the name localhost (which libcurl resolves to them without asking
// DNS): the hosts that plain http may go to.
bool isLoopbackHost(std::string_view host);

} // namespace AWS
