/*
 * Looks up and edits HTTP headers and puts a request's URL together. Lookup and removal share one
 * comparison that ignores case, so setting "Host" also replaces an earlier "host".
 */
#include "AWS/HttpRequest.h"
#include "AWS/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace AWS {

namespace {

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // The casts matter because std::tolower() is undefined for negative values, which a plain
        // char above 127 can be.
        return std::tolower(static_cast<unsigned char>(x))
            == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> findHeader(
    const std::vector<std::pair<std::string, std::string>> &headers, const std::string &name)
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> HttpRequest::header(const std::string &name) const
{
    return findHeader(headers, name);
}

void HttpRequest::setHeader(const std::string &name, std::string value)
{
    // Removing first leaves a single entry of that name, now at the end of the list.
    removeHeader(name);
    headers.emplace_back(name, std::move(value));
}

void HttpRequest::removeHeader(const std::string &name)
{
    std::erase_if(
        headers, [&](const auto &entry) { return equalsIgnoringCase(entry.first, name); });
}

std::string HttpRequest::url() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    std::string text = scheme + "://" + (ipv6 ? "[" + host + "]" : host);
    if (port) {
        text += ":" + std::to_string(*port);
    }
    text += path.empty() ? "/" : path;
    if (!query.empty()) {
        text += "?" + query;
    }
    return text;
}

std::optional<std::string> HttpResponse::header(const std::string &name) const
{
    return findHeader(headers, name);
}

} // namespace AWS
