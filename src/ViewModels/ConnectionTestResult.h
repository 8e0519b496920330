#pragma once

#include <string>

// How the last connection test ended, with the message to show: "Connected (<n> regions)", or
// the description of the error that stopped the test.
struct ConnectionTestResult
{
    enum class Kind { success, failure };

    Kind kind = Kind::success;
    std::string message;

    static ConnectionTestResult success(std::string message)
    {
        return {Kind::success, std::move(message)};
    }
    static ConnectionTestResult failure(std::string message)
    {
        return {Kind::failure, std::move(message)};
    }

    bool isSuccess() const { return kind == Kind::success; }

    bool operator==(const ConnectionTestResult &) const = default;
};
