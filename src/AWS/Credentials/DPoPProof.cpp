/*
 * Builds a signed JWT in compact form: header, claims and signature, each base64url-encoded and
 * joined by dots. make() reads the PEM key, lets its type choose the algorithm and the public-key
 * members of the header, then signs the encoded header and claims. OpenSSL objects are held in
 * unique_ptr wrappers, so they are freed on the error paths too, and key problems are thrown as
 * KeyError. No state is shared between calls.
 */
#include "AWS/Credentials/DPoPProof.h"

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <QUuid>

#include <memory>
#include <vector>

namespace AWS::DPoPProof {
namespace {

template<typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

// JWTs use the URL alphabet without padding: 32 bytes give 43 characters, not 44 with a trailing
// equals sign.
std::string base64url(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Pads on the left with zeros, because a BIGNUM does not keep leading zero bytes: the value 5 at
// width 32 becomes 31 zero bytes and then 05. A number too large for the width makes BN_bn2binpad
// return -1 and ends in KeyError.
std::string fixedWidth(const BIGNUM *number, int width)
{
    std::string bytes(std::size_t(width), '\0');
    if (BN_bn2binpad(number, reinterpret_cast<unsigned char *>(bytes.data()), width) != width)
        throw KeyError("The proof key has a coordinate of the wrong size.");
    return bytes;
}

Key readKey(const std::string &pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio)
        throw KeyError("Could not read the proof key.");
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        throw KeyError("The proof key is not a readable PEM private key.");
    return key;
}

std::string ecCoordinate(const EVP_PKEY *key, const char *name)
{
    // Starts null so that OpenSSL allocates the number; the caller then owns it, hence the
    // wrapper.
    BIGNUM *raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        throw KeyError("Could not read the proof key's public point.");
    const Number number(raw);
    return fixedWidth(number.get(), 32);
}

std::string sign(EVP_PKEY *key, const EVP_MD *digest, const std::string &input)
{
    DigestContext context(EVP_MD_CTX_new());
    std::size_t length = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, digest, nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, data, input.size()) != 1)
        throw KeyError("Could not sign with the proof key.");
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            data, input.size())
        != 1)
        throw KeyError("Could not sign with the proof key.");
    // A DER signature varies in length: for P-256 the sizing call reports up to 72 bytes and the
    // signing call often writes fewer, so the unused tail is cut off.
    signature.resize(length);
    return signature;
}

// JWS wants ES256 signatures as the two 32-byte halves r and s, not the DER OpenSSL makes.
std::string rawECSignature(const std::string &der)
{
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.data());
    Signature signature(d2i_ECDSA_SIG(nullptr, &cursor, long(der.size())));
    if (!signature)
        throw KeyError("Could not sign with the proof key.");
    // r and s stay owned by signature and must not be freed separately; the result is 64 bytes.
    return fixedWidth(ECDSA_SIG_get0_r(signature.get()), 32)
        + fixedWidth(ECDSA_SIG_get0_s(signature.get()), 32);
}

} // namespace

std::string make(const std::string &privateKeyPEM, const std::string &method,
    const std::string &url, std::chrono::system_clock::time_point now)
{
    Key key = readKey(privateKeyPEM);
    nlohmann::json header {{"typ", "dpop+jwt"}};
    bool isEC = false;
    if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) {
        // prime256v1 is OpenSSL's name for P-256. Other curves are refused because ES256 and the
        // 32-byte coordinates hold for this one only.
        char group[64] = {};
        std::size_t groupLength = 0;
        if (EVP_PKEY_get_utf8_string_param(
                key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &groupLength)
                != 1
            || std::string(group, groupLength) != "prime256v1")
            throw KeyError("The proof key is an elliptic-curve key on a curve other than P-256.");
        header["alg"] = "ES256";
        header["jwk"] = {{"kty", "EC"}, {"crv", "P-256"},
            {"x", base64url(ecCoordinate(key.get(), OSSL_PKEY_PARAM_EC_PUB_X))},
            {"y", base64url(ecCoordinate(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y))}};
        isEC = true;
    } else if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_ED25519) {
        std::string publicKey(32, '\0');
        // Works both ways: the buffer size on entry, the number of bytes written on return.
        std::size_t length = publicKey.size();
        if (EVP_PKEY_get_raw_public_key(
                key.get(), reinterpret_cast<unsigned char *>(publicKey.data()), &length)
                != 1
            || length != 32)
            throw KeyError("Could not read the proof key's public key.");
        header["alg"] = "EdDSA";
        header["jwk"] = {{"kty", "OKP"}, {"crv", "Ed25519"}, {"x", base64url(publicKey)}};
    } else {
        throw KeyError("The proof key is neither a P-256 nor an Ed25519 key.");
    }

    const nlohmann::json claims {
        {"jti", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
        {"htm", method},
        {"htu", url},
        {"iat", std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()},
    };
    // The signature covers this encoded text and not the JSON behind it, so the very same string
    // is signed and returned.
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    // Ed25519 hashes internally and takes no digest, and its 64-byte signature already has the
    // form JWS wants, so only the ECDSA output is converted.
    const std::string signature = isEC ? rawECSignature(sign(key.get(), EVP_sha256(), input))
                                       : sign(key.get(), nullptr, input);
    return input + "." + base64url(signature);
}

} // namespace AWS::DPoPProof
