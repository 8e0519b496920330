/*
 * Runs one blocking libcurl transfer per call, collecting the body in memory or writing it to a
 * descriptor. Both entry points configure a fresh handle through the same setup, then add their
 * own callbacks, which libcurl invokes on the calling thread during the perform call. A callback
 * can't throw its reason through libcurl, so it records it in a struct on the caller's stack and
 * aborts. That record is read before libcurl's own result code, which would only report a generic
 * abort.
 */
#include "Services/Update/UpdateTransport.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace UpdateTransport {
namespace {

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// libcurl keeps pointers to the header list and the error buffer rather than copies, so this
// object must stay in place until the transfer has ended.
struct Transfer
{
    std::unique_ptr<CURL, EasyDeleter> handle;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    char error[CURL_ERROR_SIZE] = {};
};

void prepare(Transfer &transfer, const std::string &url, std::chrono::seconds inactivity)
{
    static std::once_flag once;
    // Global initialisation has to precede the first handle, and transfers may start on several
    // threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    transfer.handle.reset(curl_easy_init());
    transfer.headers.reset(curl_slist_append(nullptr, "User-Agent: Nimbrel-Updater"));
    if (!transfer.handle || !transfer.headers)
        throw TransportError("the HTTP client could not be started.");
    CURL *handle = transfer.handle.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    // Redirects are held to a narrower list than the first address: a transfer may begin on http,
    // but can't be sent on to http or to a file.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, transfer.headers.get());
    // Keeps libcurl from using signals for its time-outs, which would affect the whole
    // multi-threaded process.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(inactivity.count()));
    // Less than one byte a second for the whole interval: the transfer has stalled.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(inactivity.count()));
}

std::optional<int> statusOf(CURL *handle)
{
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    const char *scheme = nullptr;
    curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
    // The scheme decides, not the code, since a file transfer leaves the code at 0, which would
    // look like a status. Case is ignored because libcurl may report the scheme in capitals.
    if (scheme == nullptr
        || (::strcasecmp(scheme, "http") != 0 && ::strcasecmp(scheme, "https") != 0))
        return std::nullopt;
    return int(code);
}

[[noreturn]] void fail(const Transfer &transfer, CURLcode code)
{
    // The buffer holds the detailed message when libcurl wrote one; otherwise the general text for
    // the code is used.
    std::string text = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
    if (!text.empty() && text.back() != '.')
        text += '.';
    throw TransportError(text);
}

struct Collected
{
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes libcurl abort. With a limit of 10 and 8 bytes held, a
// chunk of 2 is kept and a chunk of 3 ends the transfer.
size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *collected = static_cast<Collected *>(user);
    if (collected->body.size() + size * count > collected->limit) {
        collected->tooLarge = true;
        return 0;
    }
    collected->body.append(data, size * count);
    return size * count;
}

struct Sink
{
    CURL *handle = nullptr;
    int fd = -1;
    // Set when the answer is not one to keep: its status is reported, its body dropped.
    bool discard = false;
    // The status is looked up once, at the first piece of body, when the response headers have
    // already arrived.
    bool decided = false;
    int writeError = 0;
    const Progress *progress = nullptr;
    std::stop_token stop;
    bool stopped = false;
    curl_off_t reported = -1;
};

size_t store(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    if (!sink->decided) {
        const std::optional<int> status = statusOf(sink->handle);
        sink->discard = status && *status != 200;
        sink->decided = true;
    }
    // Claiming the bytes as handled lets the transfer finish normally, so the caller gets the
    // status rather than a write error.
    if (sink->discard)
        return size * count;
    std::size_t done = 0;
    // A write may accept only part of the data: if 10000 of 16384 bytes go out, the next round
    // sends the remaining 6384.
    while (done < size * count) {
        const ssize_t written = ::write(sink->fd, data + done, size * count - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            sink->writeError = errno;
            return 0;
        }
        done += std::size_t(written);
    }
    return size * count;
}

// libcurl also calls this while no data arrives, so a stop request is noticed during a stall, and
// repeated counts are filtered out through `reported`.
int onProgress(void *user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *sink = static_cast<Sink *>(user);
    if (sink->stop.stop_requested()) {
        sink->stopped = true;
        return 1; // aborts the transfer
    }
    if (!sink->discard && received != sink->reported && received > 0 && *sink->progress) {
        sink->reported = received;
        (*sink->progress)(std::int64_t(received), std::int64_t(expected));
    }
    return 0;
}

} // namespace

Answer fetch(const std::string &url, std::chrono::seconds inactivity, std::size_t maxBodyBytes)
{
    Transfer transfer;
    prepare(transfer, url, inactivity);
    Collected collected;
    collected.limit = maxBodyBytes;
    curl_easy_setopt(transfer.handle.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(transfer.handle.get(), CURLOPT_WRITEDATA, &collected);
    const CURLcode code = curl_easy_perform(transfer.handle.get());
    // Tested first because the refused chunk also makes `code` an error, which would hide the real
    // reason.
    if (collected.tooLarge)
        throw TransportError("the answer is larger than expected.");
    if (code != CURLE_OK)
        fail(transfer, code);
    return Answer {statusOf(transfer.handle.get()), std::move(collected.body)};
}

std::optional<int> download(const std::string &url, int fd, std::chrono::seconds inactivity,
    const Progress &progress, std::stop_token stop)
{
    Transfer transfer;
    prepare(transfer, url, inactivity);
    Sink sink;
    sink.handle = transfer.handle.get();
    sink.fd = fd;
    sink.progress = &progress;
    sink.stop = std::move(stop);
    CURL *handle = transfer.handle.get();
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, store);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // Progress callbacks are off by default; without this neither progress nor stop requests would
    // be seen.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    const CURLcode code = curl_easy_perform(handle);
    if (sink.stopped)
        throw Stopped();
    if (sink.writeError != 0)
        throw TransportError(std::string("the archive couldn't be written: ")
            + std::strerror(sink.writeError) + ".");
    if (code != CURLE_OK)
        fail(transfer, code);
    // A 200 with an empty body also ends here, with nothing written to the descriptor, which stays
    // open for the caller.
    return statusOf(handle);
}

} // namespace UpdateTransport
