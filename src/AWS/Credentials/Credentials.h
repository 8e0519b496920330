#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace AWS {

// One resolved AWS identity: what a request is signed with.
// Never print these fields; AWSError texts and diagnostics carry none of them.
struct Credentials
{
    std::string accessKeyID;
    std::string secretAccessKey;
    // Present for temporary credentials (role sessions, single sign-on); sent as
    // x-amz-security-token and signed.
    std::optional<std::string> sessionToken;
    // When temporary credentials stop working; absent for long-term keys.
    std::optional<std::chrono::system_clock::time_point> expiration;
};

} // namespace AWS
