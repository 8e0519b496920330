#include "AWS/Credentials/DPoPProof.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

using nlohmann::json;

namespace {

// Made with `openssl ecparam -name prime256v1 -genkey` and `openssl genpkey -algorithm
// ed25519`; the expected public coordinates come from `openssl ec -pubout`.
const std::string p256Key = "-----BEGIN EC PRIVATE KEY-----\n"
                            "MHcCAQEEIKbzezwrWKQdHC+I1uvYQu0nIShzJLwKgPSZrQpxusjmoAoGCCqGSM49\n"
                            "AwEHoUQDQgAEv+TYp6L8AHlP/mqcBcXJX9YYopTUPQOEcE/REovL9mdZCp3iHQdb\n"
                            "XNNmSKbMXyxGHX5jD9EylLP5h7GpjZfL+A==\n"
                            "-----END EC PRIVATE KEY-----\n";
const std::string ed25519Key = "-----BEGIN PRIVATE KEY-----\n"
                               "MC4CAQAwBQYDK2VwBCIEIKIHxe93E1UMCDLcgowLpGYCdbECEHjaqE1IsAsH6eYh\n"
                               "-----END PRIVATE KEY-----\n";
const std::string p384Key = "-----BEGIN EC PRIVATE KEY-----\n"
                            "MIGkAgEBBDBOqo9Cn3KyCsxD3J6rrj0OqUjRyj6q832F1JqKvAHzExoxnBNWgmRH\n"
                            "TIfGRwZ9RqGgBwYFK4EEACKhZANiAARtUZwd6m/SCZJ1yvEvWWzPqN+DgfXWfj0y\n"
                            "UObLNNx36Y9wXeBE0tfz5+Az+F+QM/0IXn9Z47BKSPX13CWOBYkHvnpecvVXft+M\n"
                            "Fv/9UQgBrtunppe2WN9j4vl4BvHBjBQ=\n"
                            "-----END EC PRIVATE KEY-----\n";

std::string decode(const QString &part)
{
    return QByteArray::fromBase64(
        part.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors)
        .toStdString();
}

struct Proof
{
    json header;
    json claims;
    std::string signingInput;
    std::string signature;
};

Proof split(const std::string &proof)
{
    const QStringList parts = QString::fromStdString(proof).split(u'.');
    EXPECT_EQ(parts.size(), 3);
    // JWS compact form: unpadded base64url throughout.
    EXPECT_FALSE(QString::fromStdString(proof).contains(u'='));
    return {json::parse(decode(parts[0])), json::parse(decode(parts[1])),
        (parts[0] + u'.' + parts[1]).toStdString(), decode(parts[2])};
}

// Checks the signature with OpenSSL against the key the proof was made with.
bool verifies(const std::string &pem, const Proof &proof, bool ecdsa)
{
    BIO *bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    std::string signature = proof.signature;
    if (ecdsa) {
        if (signature.size() != 64)
            return false;
        const auto *bytes = reinterpret_cast<const unsigned char *>(signature.data());
        ECDSA_SIG *pair = ECDSA_SIG_new();
        ECDSA_SIG_set0(pair, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
        unsigned char *der = nullptr;
        const int length = i2d_ECDSA_SIG(pair, &der);
        signature.assign(reinterpret_cast<char *>(der), std::size_t(length));
        OPENSSL_free(der);
        ECDSA_SIG_free(pair);
    }
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool ok
        = EVP_DigestVerifyInit(context, nullptr, ecdsa ? EVP_sha256() : nullptr, nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.data()),
               signature.size(), reinterpret_cast<const unsigned char *>(proof.signingInput.data()),
               proof.signingInput.size())
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1763510400));
const std::string endpoint = "https://us-east-1.signin.aws.amazon.com/v1/token";

} // namespace

TEST(DPoPProof, SignsWithAP256KeyAsES256)
{
    const Proof proof = split(AWS::DPoPProof::make(p256Key, "POST", endpoint, now));
    EXPECT_EQ(proof.header,
        json({{"typ", "dpop+jwt"}, {"alg", "ES256"},
            {"jwk",
                {{"kty", "EC"}, {"crv", "P-256"},
                    {"x", "v-TYp6L8AHlP_mqcBcXJX9YYopTUPQOEcE_REovL9mc"},
                    {"y", "WQqd4h0HW1zTZkimzF8sRh1-Yw_RMpSz-YexqY2Xy_g"}}}}));
    EXPECT_EQ(proof.claims["htm"], "POST");
    EXPECT_EQ(proof.claims["htu"], endpoint);
    EXPECT_EQ(proof.claims["iat"], 1763510400);
    EXPECT_EQ(proof.claims["jti"].get<std::string>().size(), 36u);
    EXPECT_TRUE(verifies(p256Key, proof, true));

    // A forged claim does not verify, and no two proofs share a jti.
    Proof forged = proof;
    forged.signingInput.back() ^= 1;
    EXPECT_FALSE(verifies(p256Key, forged, true));
    EXPECT_NE(split(AWS::DPoPProof::make(p256Key, "POST", endpoint, now)).claims["jti"],
        proof.claims["jti"]);
}

TEST(DPoPProof, SignsWithAnEd25519KeyAsEdDSA)
{
    const Proof proof = split(AWS::DPoPProof::make(ed25519Key, "POST", endpoint, now));
    EXPECT_EQ(proof.header,
        json({{"typ", "dpop+jwt"}, {"alg", "EdDSA"},
            {"jwk",
                {{"kty", "OKP"}, {"crv", "Ed25519"},
                    {"x", "BqC0dfItXUfVKpvxZIT0qGARe321B-jKlu-f29EcO6o"}}}}));
    EXPECT_EQ(proof.signature.size(), 64u);
    EXPECT_TRUE(verifies(ed25519Key, proof, false));
}

TEST(DPoPProof, RefusesOtherKeysWithoutQuotingThem)
{
    for (const std::string &key : {p384Key, std::string("not a key"), std::string()}) {
        try {
            AWS::DPoPProof::make(key, "POST", endpoint, now);
            ADD_FAILURE() << "accepted a key it cannot use";
        } catch (const AWS::DPoPProof::KeyError &error) {
            EXPECT_EQ(std::string(error.what()).find("MIG"), std::string::npos);
        }
    }
}
