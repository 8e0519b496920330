#pragma once

#include "AWS/Credentials/Credentials.h"
#include "AWS/HttpRequest.h"

#include <chrono>
#include <string>

namespace AWS {

// Signature Version 4 in the Authorization header.
//
// The request's path and query are taken as they go on the wire (percent-encoded). For
// every service but S3 the canonical path is that path with dot segments and repeated
// slashes removed, encoded once more (so "%20" is signed as "%2520"); S3 signs the wire
// path as it stands. Query parameters are decoded, re-encoded and sorted.
class SigV4Signer
{
public:
    struct Parameters
    {
        std::string region;
        std::string service;
        std::chrono::system_clock::time_point time;
        // Remove "." and ".." segments and repeated slashes before signing (off for S3).
        bool normalizePath = true;
        // Encode the path once more (off for S3, whose path is signed as sent).
        bool doubleEncodePath = true;
        // Send and sign x-amz-content-sha256 with the body's hash (S3).
        bool signedBodyHeader = false;
    };

    // Adds Host (when missing), X-Amz-Date, X-Amz-Security-Token (for a session token),
    // x-amz-content-sha256 (when asked) and Authorization, replacing headers of those names.
    // Every other header present is signed.
    static void sign(
        HttpRequest &request, const Credentials &credentials, const Parameters &parameters);

    // The pieces, for tests and for checking a signature computed elsewhere.
    static std::string canonicalRequest(const HttpRequest &request, const Parameters &parameters);
    static std::string stringToSign(
        const std::string &canonicalRequest, const Parameters &parameters);
    static std::string signingKey(const std::string &secretAccessKey, const Parameters &parameters);
    static std::string signature(const std::string &signingKey, const std::string &stringToSign);
    // "20150830T123600Z"
    static std::string amzDate(std::chrono::system_clock::time_point time);
    static std::string sha256Hex(std::string_view data);
};

} // namespace AWS
