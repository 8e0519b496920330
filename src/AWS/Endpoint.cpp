/*
 * Works out where a service call goes and which region and name it is signed for. resolve() checks
 * the region, builds the default host and then lets an environment variable replace the address,
 * the service's own variable winning over the common one. applyOverride() assigns to the endpoint
 * only after its checks have passed. authority() and baseURL() turn the finished fields back into
 * text.
 */
#include "AWS/Endpoint.h"

#include "AWS/AWSError.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace AWS {

namespace {

// The region becomes part of a host name, so a dot or slash in it could lead to another host.
// us-east-1 passes; US-EAST-1, -east and an empty string do not.
bool isRegionText(const std::string &region)
{
    if (region.empty() || region.front() == '-' || region.back() == '-') {
        return false;
    }
    for (char c : region) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> environmentValue(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

void applyOverride(Endpoint &endpoint, const std::string &variable, const std::string &text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An Endpoint has no field for a query, a fragment or a user name, so an address holding one
    // is refused rather than quietly shortened.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        throw AWSError(
            AWSError::Kind::configuration, variable + " is not an http or https address: " + text);
    }
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    if (scheme == u"http" && !isLoopbackHost(host)) {
        throw AWSError(AWSError::Kind::configuration,
            variable + " names plain http for " + host
                + "; plain http is only for this computer (localhost), every other host needs "
                  "https.");
    }
    endpoint.scheme = scheme.toStdString();
    endpoint.host = host;
    // port() is -1 when the address names no port.
    if (url.port() >= 0) {
        endpoint.port = url.port();
    } else {
        endpoint.port.reset();
    }
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    // Request paths start with "/", so a slash kept here would be doubled. /dev/ becomes /dev, and
    // a lone "/" becomes empty.
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    endpoint.basePath = path;
}

} // namespace

bool isLoopbackHost(std::string_view host)
{
    const QString name = QString::fromUtf8(host.data(), qsizetype(host.size()));
    if (name.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const std::string text(host);
    unsigned char v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1)
        return v4[0] == 127;
    in6_addr v6 {};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1
        && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

std::string Endpoint::authority() const
{
    // The port has its own field, so a colon in the host marks an IPv6 address. Without brackets,
    // ::1 and port 4566 would run together.
    const bool ipv6 = host.find(':') != std::string::npos;
    std::string text = ipv6 ? "[" + host + "]" : host;
    if (port) {
        text += ":" + std::to_string(*port);
    }
    return text;
}

std::string Endpoint::baseURL() const
{
    return scheme + "://" + authority() + basePath;
}

std::string Endpoint::overrideVariableName(const ServiceDescriptor &service)
{
    std::string name = "AWS_ENDPOINT_URL_";
    // "Route 53" gives AWS_ENDPOINT_URL_ROUTE_53: digits and other characters pass through as they
    // are.
    for (char c : service.serviceId) {
        if (c == ' ') {
            name += '_';
        } else if (c >= 'a' && c <= 'z') {
            name += static_cast<char>(c - 'a' + 'A');
        } else {
            name += c;
        }
    }
    return name;
}

Endpoint Endpoint::resolve(const ServiceDescriptor &service, const std::string &region)
{
    if (!isRegionText(region)) {
        throw AWSError(AWSError::Kind::configuration,
            "The region \"" + region + "\" is not a valid AWS region code.");
    }
    Endpoint endpoint;
    endpoint.signingName = service.signingName;
    // A global host wins over a regional pattern, and the pattern over the default form. For a
    // global host the caller's region is checked but then used for neither host nor signature.
    if (service.globalHost) {
        endpoint.host = *service.globalHost;
        endpoint.signingRegion = service.globalSigningRegion.value_or("us-east-1");
    } else if (service.regionalHostPattern) {
        endpoint.host = QString::fromStdString(*service.regionalHostPattern)
                            .replace(QStringLiteral("{region}"), QString::fromStdString(region))
                            .toStdString();
        endpoint.signingRegion = region;
    } else {
        endpoint.host = service.endpointPrefix + "." + region + ".amazonaws.com";
        endpoint.signingRegion = region;
    }

    const std::string serviceVariable = overrideVariableName(service);
    if (const auto value = environmentValue(serviceVariable)) {
        applyOverride(endpoint, serviceVariable, *value);
    } else if (const auto common = environmentValue("AWS_ENDPOINT_URL")) {
        applyOverride(endpoint, "AWS_ENDPOINT_URL", *common);
    }
    return endpoint;
}

} // namespace AWS
