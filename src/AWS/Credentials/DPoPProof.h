#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace AWS {

// Proof of possession of a private key for one HTTP request (a DPoP proof, RFC 9449): a JWT
// whose header carries the public key and whose claims name the method and the address,
// signed with the key. The console login cache holds the key as PEM: a P-256 key signs with
// ES256, an Ed25519 key with EdDSA.
namespace DPoPProof {

class KeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// `url` without query or fragment. Throws KeyError when the key cannot be read or is of
// another kind; the message never holds the key.
std::string make(const std::string &privateKeyPEM, const std::string &method,
    const std::string &url, std::chrono::system_clock::time_point now);

} // namespace DPoPProof

} // namespace AWS
