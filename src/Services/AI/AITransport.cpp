/*
 * Checks an endpoint address, splits it into the parts of an HTTP request, sends that once and
 * turns the outcome into a Reply or a Failure. post() calls requestFor() first, so a refused
 * address throws before a transport is created. hostOf() shares the strict parse but serves
 * message texts, so it does not apply the scheme rules.
 */
#include "Services/AI/AITransport.h"

#include "AWS/AWSError.h"
#include "AWS/Endpoint.h"
#include "AWS/HttpTransport.h"
#include "Models/UserFacingError.h"

#include <QString>
#include <QUrl>

namespace AITransport {

namespace {

QUrl parse(const std::string &endpoint)
{
    return QUrl(QString::fromStdString(endpoint), QUrl::StrictMode);
}

AWS::HttpRequest requestFor(const std::string &endpoint)
{
    const QUrl url = parse(endpoint);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == u"https"
        || (scheme == u"http" && AWS::isLoopbackHost(url.host().toStdString()));
    // A user name or password inside the address is refused too, with the same message as a wrong
    // scheme.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !allowed) {
        throw UserFacingError("The AI service address " + endpoint
            + " is not an https address; plain http goes only to this computer.");
    }
    AWS::HttpRequest request;
    request.method = "POST";
    request.scheme = scheme.toStdString();
    request.host = url.host(QUrl::FullyEncoded).toStdString();
    // QUrl reports -1 when the address names no port; the request then keeps its own default.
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
        // Only these two kinds become a Failure. Other AWSError kinds pass through unchanged, so a
        // caller that catches Failure alone does not see them.
        if (error.kind() == Kind::timeout || error.kind() == Kind::network)
            throw Failure(error.kind() == Kind::timeout, error.transportCode(), error.what());
        throw;
    }
}

} // namespace AITransport
