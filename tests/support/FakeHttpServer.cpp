/*
 * Serves scripted HTTP/1.1 answers over plain POSIX sockets. One thread accepts connections and
 * gives each to a worker, which parses a request, has nextAnswer record it and choose the reply,
 * then writes that reply with the pauses it asks for. The script, the recorded requests and the
 * stop flag are shared with the test thread under m_mutex, and m_changed wakes both a test waiting
 * for requests and a worker that is stalling. Shutting down raises the flag first, then joins the
 * accepting thread, then the workers.
 */
#include "FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace nimbrel::test {

namespace {

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    // The sizes must match first, because std::equal reads as many characters from b as a has. The
    // casts matter too: std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x))
            == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string trim(const std::string &text)
{
    // Text made only of blanks gives an empty string. Past that check a non-blank character
    // exists, so the search from the end must succeed: for " a " both positions are 1 and the
    // length is 1.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void sendAll(int socket, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; otherwise SIGPIPE could end the whole test
        // process.
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

const char *reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

} // namespace

std::optional<std::string> FakeHttpServer::Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

FakeHttpServer::FakeHttpServer()
{
    // A constructor that throws never reaches the destructor, so the failure path below has to
    // close the listener itself.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        throw std::runtime_error("FakeHttpServer: no socket");
    }
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname reads back below for baseURL().
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        throw std::runtime_error("FakeHttpServer: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since run() uses the listener at once. Clients can connect even before it
    // accepts, because the socket is already listening.
    m_thread = std::thread([this] { run(); });
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

std::string FakeHttpServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void FakeHttpServer::enqueue(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(answer));
}

void FakeHttpServer::setFallback(std::function<Answer(const Request &)> handler)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(handler);
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t FakeHttpServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool FakeHttpServer::waitForRequests(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Counts requests that were read, not answered, and gives false if the time runs out first.
    // The predicate ignores m_stopping, so stopping the server does not cut this wait short.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= n; });
}

void FakeHttpServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // An explicit stop() followed by the destructor's gets here twice; the second call
        // returns, so the joins and the close happen once.
        if (m_stopping) {
            return;
        }
        m_stopping = true;
    }
    // The lock is released by now, as the threads being joined need it to see the flag. Notifying
    // ends stalls, and the shutdown wakes the poll in run().
    m_changed.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable()) {
        // The accepting thread goes first: it is the one that adds to m_workers, so the loop below
        // then walks a list that no longer changes. The listener is closed last, when no thread
        // can still use its descriptor.
        m_thread.join();
    }
    for (auto &worker : m_workers) {
        worker.join();
    }
    ::close(m_listener);
}

bool FakeHttpServer::sleepUnlessStopped(int client, std::chrono::milliseconds duration)
{
    // Ends early when the server stops or the client hangs up (a time-out or cancellation
    // on its side), so a stalled answer never holds the next test up.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::unique_lock lock(m_mutex);
            // Waits in slices of 20 ms so that the client's socket is checked between them. A
            // duration is therefore rounded up to whole slices: 1 ms takes about 20, and so does
            // each byte of a 1 ms trickle. Notifications for new requests do not end a slice,
            // because the predicate looks only at m_stopping.
            if (m_changed.wait_for(
                    lock, std::chrono::milliseconds(20), [&] { return m_stopping; })) {
                return false;
            }
        }
        pollfd watched {client, POLLRDHUP, 0};
        if (::poll(&watched, 1, 0) > 0
            && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            return false;
        }
    }
    return true;
}

FakeHttpServer::Answer FakeHttpServer::nextAnswer(const Request &request)
{
    std::unique_lock lock(m_mutex);
    // Recorded before an answer is chosen, so a test can see a request whose answer is still
    // delayed or will be a dropped connection.
    m_requests.push_back(request);
    m_changed.notify_all();
    if (!m_script.empty()) {
        Answer answer = std::move(m_script.front());
        m_script.pop_front();
        return answer;
    }
    if (m_fallback) {
        // The handler is copied and called without the lock, so it may itself call requests() or
        // enqueue(), which take the same mutex. Workers of several connections can run it at the
        // same time.
        auto handler = m_fallback;
        lock.unlock();
        return handler(request);
    }
    return Answer {.status = 500, .body = "no scripted answer"};
}

void FakeHttpServer::run()
{
    for (;;) {
        pollfd watched {m_listener, POLLIN, 0};
        // The 50 ms limit makes the loop look at m_stopping regularly even when nobody connects.
        const int ready = ::poll(&watched, 1, 50);
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        if (ready <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        const int connection = ++m_connections;
        // The worker owns the client socket and closes it however serve() returns.
        m_workers.emplace_back([this, client, connection] {
            serve(client, connection);
            ::close(client);
        });
    }
}

void FakeHttpServer::serve(int client, int connection)
{
    // Bytes read from the client and not yet used; a kept-alive connection may carry the
    // start of its next request in them.
    std::string buffer;
    char chunk[8192];
    const auto readMore = [&]() {
        pollfd watched {client, POLLIN, 0};
        for (int waited = 0; waited < 100; ++waited) { // at most 5 s of silence
            if (::poll(&watched, 1, 50) > 0) {
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    return false;
                }
                buffer.append(chunk, static_cast<size_t>(n));
                return true;
            }
            // The flag is looked at after each silent 50 ms, so a worker waiting on an idle
            // connection delays stop() by little more than that.
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return false;
            }
        }
        return false;
    };
    // Makes sure `count` bytes are buffered from `offset` on.
    const auto need = [&](size_t offset, size_t count) {
        while (buffer.size() < offset + count) {
            if (!readMore()) {
                return false;
            }
        }
        return true;
    };

    for (;;) {
        size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) {
                return;
            }
        }
        Request request;
        request.connection = connection;
        const std::string head = buffer.substr(0, headerEnd);
        const size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t firstSpace = requestLine.find(' ');
        const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 =
        // 6 characters "/a?b=1". The question mark at 2 then splits it into path "/a" and query
        // "b=1".
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        request.query
            = question == std::string::npos ? std::string() : request.target.substr(question + 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            // The head was cut before the blank line, so its last header has no line break after
            // it and runs to the end.
            if (end == std::string::npos) {
                end = head.size();
            }
            const std::string line = head.substr(pos, end - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                request.headers.emplace_back(
                    trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
            }
            pos = end + 2;
        }
        // Skips the four characters of the blank-line marker; from here on, consumed is the offset
        // in buffer of the first byte not yet parsed.
        size_t consumed = headerEnd + 4;
        if (auto length = request.header("Content-Length")) {
            const size_t wanted = std::stoul(*length);
            if (!need(consumed, wanted)) {
                return;
            }
            request.body = buffer.substr(consumed, wanted);
            consumed += wanted;
        } else if (auto encoding = request.header("Transfer-Encoding");
                   encoding && equalsIgnoringCase(*encoding, "chunked")) {
            for (;;) {
                size_t sizeEnd;
                while ((sizeEnd = buffer.find("\r\n", consumed)) == std::string::npos) {
                    if (!readMore()) {
                        return;
                    }
                }
                const size_t size
                    = std::stoul(buffer.substr(consumed, sizeEnd - consumed), nullptr, 16);
                // Asks for two bytes more than the chunk holds, for the line break after its data.
                // With "5\r\nhello\r\n" at offset 0, sizeEnd is 1, the data starts at 3 and
                // consumed becomes 1 + 2 + 5 + 2 = 10, where the next size begins. Sizes are
                // hexadecimal, and the one of zero ends the body.
                if (!need(sizeEnd + 2, size + 2)) {
                    return;
                }
                request.body += buffer.substr(sizeEnd + 2, size);
                consumed = sizeEnd + 2 + size + 2;
                if (size == 0) {
                    break;
                }
            }
        }
        // Removes just this request; bytes of a following one stay for the next turn of the loop.
        buffer.erase(0, consumed);

        const Answer answer = nextAnswer(request);
        if (answer.dropConnection) {
            return;
        }
        if (answer.delay.count() > 0 && !sleepUnlessStopped(client, answer.delay)) {
            return;
        }
        std::string response
            = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : answer.headers) {
            response += name + ": " + value + "\r\n";
            // A length given by the script is sent unchanged, even if it differs from the body's.
            // With a scripted Transfer-Encoding the body goes out as it stands, so it must already
            // contain its own chunk framing.
            hasLength = hasLength || equalsIgnoringCase(name, "Content-Length")
                || equalsIgnoringCase(name, "Transfer-Encoding");
        }
        if (!hasLength) {
            response += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        }
        // Both choices end with the empty line that closes the headers.
        response += answer.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
        sendAll(client, response);
        if (answer.stallAfterHeaders.count() > 0
            && !sleepUnlessStopped(client, answer.stallAfterHeaders)) {
            return;
        }
        if (answer.trickle.count() > 0) {
            for (const char byte : answer.body) {
                if (!sleepUnlessStopped(client, answer.trickle)) {
                    return;
                }
                sendAll(client, std::string(1, byte));
            }
        } else {
            sendAll(client, answer.body);
        }
        // Returning lets the worker close the socket; otherwise the loop reads the client's next
        // request under the same connection number.
        if (!answer.keepAlive) {
            return;
        }
    }
}

} // namespace nimbrel::test
