#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AWS {

// One HTTP request as it goes on the wire.
struct HttpRequest
{
    std::string method = "GET";
    std::string scheme = "https";
    std::string host;
    std::optional<int> port;
    // The request path exactly as sent: percent-encoded, starting with "/".
    std::string path = "/";
    // The query exactly as sent, without "?": "a=1&b=two%20words"; empty for none.
    std::string query;
    // Names as given; lookups ignore case. The Host header is always among them once signed.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-insensitive), if any.
    std::optional<std::string> header(const std::string &name) const;
    // Replaces every header of that name with one.
    void setHeader(const std::string &name, std::string value);
    void removeHeader(const std::string &name);
    // scheme://host[:port]path[?query]
    std::string url() const;
};

} // namespace AWS
