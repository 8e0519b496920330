#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AWS {

// One HTTP answer: the final status line, its headers in order and the body.
struct HttpResponse
{
    int statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-insensitive), if any.
    std::optional<std::string> header(const std::string &name) const;
};

} // namespace AWS
