/*
 * Turns a request and a set of credentials into an AWS Signature Version 4 Authorization header.
 * sign first completes the headers, then feeds the request through a chain in which each result is
 * the next input: canonical text, string to sign, derived key, signature. The date, region and
 * service enter both the scope text and the key, so one Parameters value has to serve the whole
 * chain. No state is kept between calls; OpenSSL does the hashing.
 */
#include "AWS/SigV4Signer.h"

#include "AWS/UriEncoding.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <vector>

namespace AWS {

namespace {

// The high four bits come first, so the byte 0x4f becomes "4f"; the digits are lower case, as the
// signature format requires.
std::string toHex(const unsigned char *data, size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

// Returns the 32 raw bytes of HMAC-SHA256, not hex, because signingKey uses each result as the key
// of the next call. The bytes may include zeros, so the string is built with an explicit length.
std::string hmac(std::string_view key, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
        reinterpret_cast<const unsigned char *>(data.data()), data.size(), out, &length);
    return std::string(reinterpret_cast<const char *>(out), length);
}

std::string lowercase(std::string text)
{
    for (char &c : text) {
        // tolower is undefined for negative values, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Trims both ends and folds every run of blanks, tabs and line breaks into one blank.
std::string foldedValue(std::string_view value)
{
    std::string out;
    bool pendingSpace = false;
    for (char c : value) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A blank is only remembered here and written once another character follows, so
            // trailing blanks vanish; leading ones are dropped because out is still empty.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        out += c;
    }
    return out;
}

// Rebuilds the path from its segments: "/a/./b//../c/" becomes "/a/c/". A ".." at the root has
// nothing to remove and is ignored. The segments are views into path, which must outlive them.
std::string normalizedPath(const std::string &path)
{
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t slash = rest.find('/', start);
        const size_t end = slash == std::string_view::npos ? rest.size() : slash;
        const std::string_view segment = rest.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto &segment : segments) {
        out += '/';
        out += segment;
    }
    // The split loses a final slash, so it is put back here; a path ending in "/." or "/.." also
    // names a directory and gets one. An empty result becomes "/".
    const bool trailingSlash
        = path.size() > 1 && (path.ends_with("/") || path.ends_with("/.") || path.ends_with("/.."));
    if (out.empty() || trailingSlash) {
        out += '/';
    }
    return out;
}

// "b=2&a=1&flag" becomes "a=1&b=2&flag=": a parameter without "=" is signed with an empty value,
// and empty pieces between "&" are skipped.
std::string canonicalQuery(const std::string &query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string_view piece(query.data() + start, end - start);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            const std::string_view name = piece.substr(0, equals);
            const std::string_view value
                = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
            // Decoding first gives one spelling to text that arrives encoded or not, and avoids
            // encoding a "%" twice. The sort below has to run on the encoded text, by name and
            // then by value.
            pairs.emplace_back(uriEncode(uriDecode(name)), uriEncode(uriDecode(value)));
        }
        start = end + 1;
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto &[name, value] : pairs) {
        if (!out.empty()) {
            out += '&';
        }
        out += name + "=" + value;
    }
    return out;
}

// Expects a lower-case name. Authorization must stay out because it carries the signature being
// computed.
bool isUnsignedHeader(const std::string &lowerName)
{
    return lowerName == "authorization" || lowerName == "user-agent" || lowerName == "expect"
        || lowerName == "x-amzn-trace-id";
}

// name -> values in request order, names lower-cased and sorted.
std::map<std::string, std::vector<std::string>> signedHeaderMap(const HttpRequest &request)
{
    std::map<std::string, std::vector<std::string>> headers;
    for (const auto &[name, value] : request.headers) {
        std::string lower = lowercase(name);
        if (!isUnsignedHeader(lower)) {
            headers[std::move(lower)].push_back(foldedValue(value));
        }
    }
    return headers;
}

// The map is already sorted, so the names come out in the same order as in the canonical header
// block, for example "host;x-amz-date".
std::string signedHeaderList(const std::map<std::string, std::vector<std::string>> &headers)
{
    std::string out;
    for (const auto &entry : headers) {
        if (!out.empty()) {
            out += ';';
        }
        out += entry.first;
    }
    return out;
}

// Gives for example "20150830/us-east-1/iam/aws4_request". The same text goes into the string to
// sign and the Credential field, which must agree.
std::string scope(const SigV4Signer::Parameters &parameters)
{
    return SigV4Signer::amzDate(parameters.time).substr(0, 8) + "/" + parameters.region + "/"
        + parameters.service + "/aws4_request";
}

} // namespace

std::string SigV4Signer::sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    return toHex(digest, length);
}

// Always in UTC. The first eight characters are the day, which scope and signingKey cut out, so
// the layout must not change.
std::string SigV4Signer::amzDate(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::string SigV4Signer::canonicalRequest(const HttpRequest &request, const Parameters &parameters)
{
    std::string path = request.path.empty() ? std::string("/") : request.path;
    // Dot segments are removed before the second encoding, so the segments are compared as they
    // stand on the wire.
    if (parameters.normalizePath) {
        path = normalizedPath(path);
    }
    if (parameters.doubleEncodePath) {
        path = uriEncode(path, true);
    }
    const auto headers = signedHeaderMap(request);
    std::string canonicalHeaders;
    for (const auto &[name, values] : headers) {
        canonicalHeaders += name + ":";
        for (size_t i = 0; i < values.size(); ++i) {
            // Repeated headers share one line, their values joined by commas in request order: two
            // headers x with 1 and 2 give "x:1,2".
            canonicalHeaders += (i == 0 ? "" : ",") + values[i];
        }
        canonicalHeaders += "\n";
    }
    // A hash header already on the request is used as it stands, so the signed header and the last
    // line agree; otherwise the body is hashed here.
    const auto declaredHash = request.header("x-amz-content-sha256");
    const std::string payloadHash = declaredHash ? *declaredHash : sha256Hex(request.body);
    // Each header line already ends in a line break, so the one added after the block leaves the
    // blank line the format demands.
    return request.method + "\n" + path + "\n" + canonicalQuery(request.query) + "\n"
        + canonicalHeaders + "\n" + signedHeaderList(headers) + "\n" + payloadHash;
}

std::string SigV4Signer::stringToSign(
    const std::string &canonicalRequestText, const Parameters &parameters)
{
    return "AWS4-HMAC-SHA256\n" + amzDate(parameters.time) + "\n" + scope(parameters) + "\n"
        + sha256Hex(canonicalRequestText);
}

// Each step keys the next, from date to region to service. The result therefore depends on the UTC
// day and not on the time within it, and holds for one region and service only.
std::string SigV4Signer::signingKey(
    const std::string &secretAccessKey, const Parameters &parameters)
{
    const std::string date = amzDate(parameters.time).substr(0, 8);
    const std::string dateKey = hmac("AWS4" + secretAccessKey, date);
    const std::string regionKey = hmac(dateKey, parameters.region);
    const std::string serviceKey = hmac(regionKey, parameters.service);
    return hmac(serviceKey, "aws4_request");
}

std::string SigV4Signer::signature(const std::string &key, const std::string &stringToSignText)
{
    const std::string raw = hmac(key, stringToSignText);
    return toHex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

// Every header to be signed must be in place before canonicalRequest runs. A signed header changed
// afterwards makes the signature invalid.
void SigV4Signer::sign(
    HttpRequest &request, const Credentials &credentials, const Parameters &parameters)
{
    request.removeHeader("Authorization");
    if (!request.header("Host")) {
        std::string host = request.host;
        // The port is signed as part of Host whenever it is set, for example "localhost:8443", so
        // this has to match what is sent.
        if (request.port) {
            host += ":" + std::to_string(*request.port);
        }
        request.headers.emplace(request.headers.begin(), "Host", host);
    }
    request.setHeader("X-Amz-Date", amzDate(parameters.time));
    if (credentials.sessionToken && !credentials.sessionToken->empty()) {
        request.setHeader("X-Amz-Security-Token", *credentials.sessionToken);
    }
    // Has to precede canonicalRequest, which reads this header back as the payload hash.
    if (parameters.signedBodyHeader) {
        request.setHeader("x-amz-content-sha256", sha256Hex(request.body));
    }
    const std::string canonical = canonicalRequest(request, parameters);
    const std::string toSign = stringToSign(canonical, parameters);
    const std::string key = signingKey(credentials.secretAccessKey, parameters);
    const std::string signed_ = signature(key, toSign);
    // The header map is built again here but matches the signed one, as no header has changed
    // since.
    request.setHeader("Authorization",
        "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyID + "/" + scope(parameters)
            + ", SignedHeaders=" + signedHeaderList(signedHeaderMap(request))
            + ", Signature=" + signed_);
}

} // namespace AWS
