/*
 * Sends one HTTP request through libcurl and blocks until the answer is complete or the call
 * fails. send() takes the calling thread's handles, sets the options and leaves the transfer to
 * runTransfer(), which polls it to its end. Meanwhile onBody() and onHeader() fill a TransferState
 * on the stack of send(), which also carries the size limit and the time of the last activity. The
 * handles outlive the call, so they are reset before it and detached from its buffers afterwards.
 */
#include "AWS/HttpTransport.h"

#include "AWS/AWSError.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <mutex>

namespace AWS {

namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurlOnce()
{
    // Global initialisation is not thread-safe in every build of libcurl, so threads making their
    // first call together wait for a single run.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM *handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Shared by the callbacks, runTransfer() and send(). libcurl calls the callbacks on the thread
// that drives the transfer, so no lock is needed.
struct TransferState
{
    HttpResponse response;
    Clock::time_point lastActivity = Clock::now();
    // Zero would refuse every non-empty body, so send() sets the limit before the transfer starts.
    size_t maxBodyBytes = 0;
    // libcurl reports a refused body only as a write error; this flag lets send() name the real
    // cause.
    bool tooLarge = false;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    // Checked before appending, so the stored body never passes the limit. With a limit of 10 and
    // 8 bytes held, a chunk of 2 is kept and a chunk of 3 ends the transfer.
    if (state->response.body.size() + size * count > state->maxBodyBytes) {
        state->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    state->response.body.append(data, size * count);
    state->lastActivity = Clock::now();
    return size * count;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// libcurl passes one complete line per call, status line and closing blank line included. Lines
// without a colon are skipped but still reported as taken, because a smaller return value would
// end the transfer.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    state->lastActivity = Clock::now();
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new status line (after 100 Continue or a proxy's CONNECT): start afresh.
        state->response.headers.clear();
        return size * count;
    }
    // Only the first colon separates, so a value such as 10:20:30 stays whole. Trimming also
    // removes the line break at the end.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        state->response.headers.emplace_back(
            trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

std::string hostAndPort(const HttpRequest &request)
{
    return request.host + (request.port ? ":" + std::to_string(*request.port) : "");
}

// Several libcurl codes share the kind `network`, so the code itself travels with the error.
[[noreturn]] void throwTransportError(CURLcode code, AWSError::Kind kind, std::string text)
{
    AWSError error(kind, std::move(text));
    error.setTransportCode(int(code));
    throw error;
}

// Each branch ends in a throw, the default included, so control never comes back to the caller.
[[noreturn]] void failTransfer(CURLcode code, const char *detail, const HttpRequest &request)
{
    const std::string where = hostAndPort(request);
    std::string text = curl_easy_strerror(code);
    // The error buffer is usually more precise than the general text for the code, but it can be
    // empty, and then the general text stands.
    if (detail != nullptr && *detail != '\0') {
        text = detail;
    }
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        throwTransportError(
            code, AWSError::Kind::timeout, "The request to " + where + " timed out: " + text);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        throwTransportError(
            code, AWSError::Kind::network, "Could not connect to " + where + ": " + text);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        throwTransportError(code, AWSError::Kind::network,
            "The secure connection to " + where + " failed: " + text);
    default:
        throwTransportError(
            code, AWSError::Kind::network, "The request to " + where + " failed: " + text);
    }
}

// libcurl reads a connect time-out of 0 as its own long default, so zero and negative settings
// become 1 ms instead.
long asLongMs(std::chrono::milliseconds value)
{
    return static_cast<long>(value.count() > 0 ? value.count() : 1);
}

[[noreturn]] void failCancelled()
{
    throw AWSError(AWSError::Kind::cancelled, "The request was cancelled.");
}

// One handle pair per thread, reset for each request: the pool of open connections, the DNS
// cache and the TLS sessions live on between the calls of a scan, as with the SDKs.
struct ThreadHandles
{
    // Borrowed pointers: the thread_local owners in handlesOfThisThread() free both handles when
    // the thread ends.
    CURL *easy;
    CURLM *multi;
};

ThreadHandles handlesOfThisThread()
{
    thread_local std::unique_ptr<CURL, EasyDeleter> easy;
    thread_local std::unique_ptr<CURLM, MultiDeleter> multi;
    if (!easy) {
        easy.reset(curl_easy_init());
    } else {
        // Drops the options of the previous request, so a body or method set for one call cannot
        // carry over into the next.
        curl_easy_reset(easy.get());
    }
    if (!multi) {
        multi.reset(curl_multi_init());
    }
    // A handle that could not be created stays null, so the next call on this thread tries again.
    if (!easy || !multi) {
        throw AWSError(AWSError::Kind::network, "The HTTP client could not be started.");
    }
    return {easy.get(), multi.get()};
}

// What every request is sent with: the address, the safety settings, the connect time-out and
// the callbacks that fill `state`.
void setTransferOptions(CURL *handle, const std::string &url,
    const HttpTransport::Settings &settings, TransferState &state, char *errorBuffer)
{
    // libcurl copies the strings set here but keeps the addresses of `state` and `errorBuffer`, so
    // both must outlive the transfer.
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A signature made for one host and path would not fit the address a redirect names, so a 3xx
    // answer goes back to the caller.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Without this, libcurl may use signals to time out name lookups, which does not work with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, asLongMs(settings.connectTimeout));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
}

void setMethodAndBody(CURL *handle, const HttpRequest &request)
{
    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Changing only the method name to HEAD would leave libcurl waiting for a body that never
        // arrives.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        // libcurl keeps this pointer instead of copying the body, so the request must stay
        // unchanged until the transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(
            handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
}

// The request's headers exactly as signed; a header with a line break is refused.
std::unique_ptr<curl_slist, ListDeleter> headerList(const HttpRequest &request)
{
    std::unique_ptr<curl_slist, ListDeleter> list;
    const auto append = [&list](const std::string &line) {
        // Appending to a non-empty list returns the head that `list` already owns. Releasing it
        // before the reset keeps it from being freed while in use; on failure the old list is
        // still owned and gets freed.
        curl_slist *next = curl_slist_append(list.get(), line.c_str());
        if (next == nullptr) {
            throw AWSError(AWSError::Kind::network, "The HTTP client ran out of memory.");
        }
        (void)list.release();
        list.reset(next);
    };
    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        // A line break in a header would let a value (a token read from a file, say) add
        // headers of its own to the request.
        if (name.find_first_of("\r\n:") != std::string::npos
            || value.find_first_of("\r\n") != std::string::npos) {
            throw AWSError(AWSError::Kind::configuration,
                "The request to " + request.host + " has a header with a line break in it.");
        }
        // "Name;" is libcurl's way of sending a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
        if (name.size() == 12 && strncasecmp(name.c_str(), "content-type", 12) == 0) {
            hasContentType = true;
        }
    }
    // libcurl would otherwise invent these; the request must go as it was signed.
    append("Expect:");
    // A name with nothing after its colon makes libcurl leave that header out, unlike the "Name;"
    // form above, so this must not be added when the caller gave a Content-Type.
    if (!hasContentType) {
        append("Content-Type:");
    }
    return list;
}

// Drives the transfer to its end, checking the flags and the inactivity time-out between
// polls of at most 100 ms; returns libcurl's result for the transfer.
template<typename Cancelled>
CURLcode runTransfer(ThreadHandles handles, TransferState &state, const HttpRequest &request,
    std::chrono::milliseconds inactivityLimit, std::optional<std::chrono::milliseconds> deadline,
    const Cancelled &cancelled)
{
    // The deadline counts from here and so includes connecting, whereas the inactivity limit
    // applies only once connected.
    const Clock::time_point start = Clock::now();
    bool connected = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(handles.multi, &running);
        if (performed != CURLM_OK) {
            throw AWSError(AWSError::Kind::network,
                std::string("The HTTP client failed: ") + curl_multi_strerror(performed));
        }
        // A finished transfer is returned before the flags and time limits are looked at, so a
        // complete answer is not discarded for a late cancel.
        if (running == 0) {
            // The outcome of the transfer waits in the message queue; the code from
            // curl_multi_perform() covers only the multi handle itself.
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(handles.multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                }
            }
            return result;
        }
        // Returns early when the socket is ready, so the 100 ms cap does not slow down a busy
        // transfer.
        curl_multi_poll(handles.multi, nullptr, 0, 100, nullptr);
        if (cancelled()) {
            failCancelled();
        }
        if (!connected) {
            // This time stays 0 until the connection and its TLS handshake are done; before that
            // the connect time-out is the guard. Restarting the clock here keeps a 9 s connect
            // from using up a 5 s inactivity limit.
            curl_off_t pretransfer = 0;
            curl_easy_getinfo(handles.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            if (pretransfer > 0) {
                connected = true;
                state.lastActivity = Clock::now();
            }
        } else {
            if (Clock::now() - state.lastActivity > inactivityLimit) {
                throwTransportError(CURLE_OPERATION_TIMEDOUT, AWSError::Kind::timeout,
                    "The request to " + hostAndPort(request) + " timed out: no data for "
                        + std::to_string(inactivityLimit.count()) + " ms.");
            }
        }
        // An answer that keeps trickling in never trips the inactivity time-out.
        if (deadline && Clock::now() - start > *deadline) {
            throwTransportError(CURLE_OPERATION_TIMEDOUT, AWSError::Kind::timeout,
                "The request to " + hostAndPort(request) + " timed out: no complete answer in "
                    + std::to_string(deadline->count()) + " ms.");
        }
    }
}

} // namespace

HttpTransport::HttpTransport(Settings settings)
    : m_settings(settings)
{ }

HttpResponse HttpTransport::send(const HttpRequest &request, const CancellationFlag *cancel,
    const CancellationFlag *alsoCancel) const
{
    initialiseCurlOnce();
    const auto cancelled = [&] {
        return (cancel != nullptr && cancel->isCancelled())
            || (alsoCancel != nullptr && alsoCancel->isCancelled());
    };
    // Checked before any handle is touched, so a call cancelled in advance opens no connection.
    if (cancelled()) {
        failCancelled();
    }

    const ThreadHandles handles = handlesOfThisThread();
    TransferState state;
    state.maxBodyBytes = m_settings.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string url = request.url();
    setTransferOptions(handles.easy, url, m_settings, state, errorBuffer);
    setMethodAndBody(handles.easy, request);
    // The list must be held in a variable, as libcurl stores only its address. A refused header
    // throws here, before the handle is attached.
    const auto headers = headerList(request);
    curl_easy_setopt(handles.easy, CURLOPT_HTTPHEADER, headers.get());

    curl_multi_add_handle(handles.multi, handles.easy);
    // Detaches the handle however the call ends, and drops its pointers to this call's
    // buffers so that nothing dangles until the next reset.
    struct Detach
    {
        ThreadHandles handles;
        // `detach` is declared after the buffers and is therefore destroyed before them, also when
        // runTransfer() throws. The handle is removed first, so the pointers are cleared only once
        // no transfer is using them.
        ~Detach()
        {
            curl_multi_remove_handle(handles.multi, handles.easy);
            curl_easy_setopt(handles.easy, CURLOPT_ERRORBUFFER, nullptr);
            curl_easy_setopt(handles.easy, CURLOPT_HTTPHEADER, nullptr);
            curl_easy_setopt(handles.easy, CURLOPT_WRITEDATA, nullptr);
            curl_easy_setopt(handles.easy, CURLOPT_HEADERDATA, nullptr);
            curl_easy_setopt(handles.easy, CURLOPT_POSTFIELDS, nullptr);
        }
    } detach {handles};
    const CURLcode result = runTransfer(
        handles, state, request, m_settings.inactivityTimeout, m_settings.deadline, cancelled);

    // Must come before the check of `result`: an oversized body also ends in a write error, which
    // failTransfer() would report as a network failure.
    if (state.tooLarge) {
        throw AWSError(AWSError::Kind::malformedResponse,
            "The answer from " + request.host + " is larger than "
                + std::to_string(m_settings.maxBodyBytes) + " bytes.");
    }
    if (result != CURLE_OK) {
        failTransfer(result, errorBuffer, request);
    }
    long status = 0;
    // libcurl gives the last status received, so an interim 100 does not hide the final 200.
    curl_easy_getinfo(handles.easy, CURLINFO_RESPONSE_CODE, &status);
    state.response.statusCode = static_cast<int>(status);
    // A member of a local object is not moved implicitly; without std::move the whole body would
    // be copied.
    return std::move(state.response);
}

} // namespace AWS
