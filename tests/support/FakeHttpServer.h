#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nimbrel::test {

// A plain HTTP/1.1 server on 127.0.0.1 and a free port, for tests of code that calls out
// (AWS, AI providers, the update feed). It answers each request with the next scripted
// answer, in order, and records every request it read. Each connection is served on its own
// thread and closed after its answer, unless that answer asks to keep it alive.
//
//   FakeHttpServer server;
//   server.enqueue({.status = 503});
//   server.enqueue({.status = 200, .body = "{}"});
//   ... point the code at server.baseURL() ...
//   EXPECT_EQ(server.requests().size(), 2u);
class FakeHttpServer
{
public:
    struct Answer
    {
        int status = 200;
        // A Content-Length is added unless one, or a Transfer-Encoding, is given here.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Wait this long after reading the request before answering.
        std::chrono::milliseconds delay {0};
        // Send the status line and headers, then wait this long before the body.
        std::chrono::milliseconds stallAfterHeaders {0};
        // Close the connection after reading the request, without answering.
        bool dropConnection = false;
        // Leave the connection open for the client's next request.
        bool keepAlive = false;
        // Send the body one byte at a time, this long apart.
        std::chrono::milliseconds trickle {0};
    };

    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::string path;
        std::string query;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Which connection it came on, counting from 1 in the order they were accepted.
        int connection = 0;

        // First header of that name, case-insensitive.
        std::optional<std::string> header(const std::string &name) const;
    };

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    std::uint16_t port() const noexcept { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    void enqueue(Answer answer);
    // Answers requests once the script is used up; without one they get 500 "no scripted answer".
    void setFallback(std::function<Answer(const Request &)> handler);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Blocks until at least n requests were read or the time ran out.
    bool waitForRequests(size_t n, std::chrono::milliseconds timeout) const;

    // Stops accepting and ends any stall at once; the destructor calls it.
    void stop();

private:
    void run();
    void serve(int client, int connection);
    Answer nextAnswer(const Request &request);
    bool sleepUnlessStopped(int client, std::chrono::milliseconds duration);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_workers;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    int m_connections = 0;
    std::deque<Answer> m_script;
    std::function<Answer(const Request &)> m_fallback;
    std::vector<Request> m_requests;
};

} // namespace nimbrel::test
