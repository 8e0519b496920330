#include "Services/AI/AITransport.h"

#include "AWS/AWSError.h"
#include "AWS/HttpTransport.h"
#include "Models/UserFacingError.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>

#include <cstring>

namespace AITransport {

namespace {

QUrl parse(const std::string &endpoint)
{
    return QUrl(QString::fromStdString(endpoint), QUrl::StrictMode);
}

// 127.0.0.0/8, ::1 and the name localhost, which libcurl resolves to them without asking DNS.
bool isLoopback(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const std::string text = host.toStdString();
    unsigned char v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1)
        return v4[0] == 127;
    in6_addr v6 {};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1
        && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

AWS::HttpRequest requestFor(const std::string &endpoint)
{
    const QUrl url = parse(endpoint);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == u"https" || (scheme == u"http" && isLoopback(url.host()));
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !allowed) {
        throw UserFacingError("The AI service address " + endpoint
            + " is not an https address; plain http goes only to this computer.");
    }
    AWS::HttpRequest request;
    request.method = "POST";
    request.scheme = scheme.toStdString();
    request.host = url.host(QUrl::FullyEncoded).toStdString();
    if (url.port() >= 0)
        request.port = url.port();
    request.path = url.path(QUrl::FullyEncoded).toStdString();
    if (request.path.empty())
        request.path = "/";
    request.query = url.query(QUrl::FullyEncoded).toStdString();
    return request;
}

} // namespace

std::string hostOf(const std::string &endpoint)
{
    const QString host = parse(endpoint).host();
    return host.isEmpty() ? endpoint : host.toStdString();
}

Reply post(const std::string &endpoint, const Headers &headers, const std::string &body,
    std::chrono::milliseconds inactivityTimeout)
{
    AWS::HttpRequest request = requestFor(endpoint);
    request.headers = headers;
    request.body = body;

    AWS::HttpTransport::Settings settings;
    // The limit covers making the connection too, as one "no answer within" time.
    settings.connectTimeout = inactivityTimeout;
    settings.inactivityTimeout = inactivityTimeout;
    try {
        AWS::HttpResponse response = AWS::HttpTransport(settings).send(request);
        return Reply {response.statusCode, std::move(response.body)};
    } catch (const AWS::AWSError &error) {
        using Kind = AWS::AWSError::Kind;
        if (error.kind() == Kind::timeout || error.kind() == Kind::network)
            throw Failure(error.kind() == Kind::timeout, error.transportCode(), error.what());
        throw;
    }
}

} // namespace AITransport
