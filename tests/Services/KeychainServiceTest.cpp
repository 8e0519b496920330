/*
 * Checks how credential records turn into JSON and back, what their errors reveal, and how the
 * keychain service stores them. The first tests work purely in memory on the record and the error
 * types. The fixture-based tests go through a real secret store under an account name of their
 * own, and drop below the service to SecretStore where they must see or plant the raw stored text.
 * Both groups insist that no error message repeats a secret.
 */
#include "Services/KeychainService.h"
#include "Models/DecodingError.h"
#include "Models/EncodingError.h"
#include "Platform/SecretStore.h"
#include "Services/KeychainError.h"

#include "support/PrivateKeyring.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nimbrel::test::uniqueAccount;
using nlohmann::json;

const AWSCredentials keys {
    "AKIAEXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYSECRETKEY", "eu-west-1", std::nullopt};

TEST(AWSCredentials, EncodesProfileNameOnlyWhenPresent)
{
    EXPECT_EQ(json::parse(keys.toJSON()), json::parse(R"({"accessKeyID":"AKIAEXAMPLE",
                  "secretAccessKey":"wJalrXUtnFEMI/K7MDENG/bPxRfiCYSECRETKEY",
                  "region":"eu-west-1"})"));
    // Parsing ignores whitespace, so compactness needs its own check on the raw text. It works
    // because no value in this record contains a space.
    EXPECT_EQ(keys.toJSON().find(' '), std::string::npos) << "compact";

    // An empty profile name is still a present one: it must be written as "" and come back as "",
    // not as nullopt.
    const AWSCredentials profile {"", "", "us-east-1", ""};
    EXPECT_EQ(json::parse(profile.toJSON()),
        json::parse(R"({"accessKeyID":"","secretAccessKey":"","region":"us-east-1",
                              "profileName":""})"));
    EXPECT_EQ(AWSCredentials::fromJSON(profile.toJSON()), profile);
    EXPECT_EQ(AWSCredentials::fromJSON(keys.toJSON()), keys);
}

TEST(AWSCredentials, DecodingRules)
{
    // An expected value of nullopt means that decoding must throw DecodingError. The accepted
    // cases show that a null profileName counts as absent, that key order and unknown keys don't
    // matter, and that the region isn't checked against real ones ("mars" passes). The rejected
    // ones cover a missing, null or wrongly typed field, a top-level array and a missing closing
    // brace.
    struct Case
    {
        const char *json;
        std::optional<AWSCredentials> expected;
    };
    const std::vector<Case> cases {
        {R"({"accessKeyID":"a","secretAccessKey":"s","region":"r","profileName":null})",
            AWSCredentials {"a", "s", "r", std::nullopt}},
        {R"({"region":"r","secretAccessKey":"s","accessKeyID":"a","extra":[1]})",
            AWSCredentials {"a", "s", "r", std::nullopt}},
        {R"({"accessKeyID":"","secretAccessKey":"","region":"mars","profileName":"dev"})",
            AWSCredentials {"", "", "mars", "dev"}},
        {R"({"accessKeyID":"a","secretAccessKey":"s"})", std::nullopt},
        {R"({"accessKeyID":"a","secretAccessKey":"s","region":null})", std::nullopt},
        {R"({"accessKeyID":"a","secretAccessKey":7,"region":"r"})", std::nullopt},
        {R"({"accessKeyID":"a","secretAccessKey":"s","region":"r","profileName":1})", std::nullopt},
        {R"(["a","s","r"])", std::nullopt},
        {R"({"accessKeyID":"a","secretAccessKey":"s","region":"r")", std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(AWSCredentials::fromJSON(c.json), *c.expected) << c.json;
        } else {
            EXPECT_THROW(AWSCredentials::fromJSON(c.json), DecodingError) << c.json;
        }
    }
}

TEST(AWSCredentials, CodingErrorsNeverQuoteTheSecret)
{
    const std::string secret = "SECRETwJalrXUtnFEMI";
    // The text breaks off after "region":, so the parser fails once it has already read the
    // secret. Matching the whole message proves that no part of the input is quoted.
    try {
        AWSCredentials::fromJSON(
            R"({"accessKeyID":"a","secretAccessKey":")" + secret + R"(","region":)");
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_EQ(std::string(error.what()),
            "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
    // Here the JSON is well formed but has no region, which gives the "missing" message instead of
    // the "format" one.
    try {
        AWSCredentials::fromJSON(R"({"accessKeyID":"a","secretAccessKey":")" + secret + R"("})");
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_EQ(
            std::string(error.what()), "The data couldn\u2019t be read because it is missing.");
    }
    // The byte 0xFF can't occur in UTF-8, so the record can't be written as JSON. The message may
    // show neither the secret nor the offending byte.
    try {
        AWSCredentials {"a", secret + "\xff", "r", std::nullopt}.toJSON();
        FAIL() << "encoded";
    } catch (const EncodingError &error) {
        EXPECT_EQ(std::string(error.what()).find("SECRET"), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find("0xFF"), std::string::npos);
    }
}

TEST(KeychainError, Descriptions)
{
    EXPECT_STREQ(KeychainError::osError(-25293).what(), "Keychain error: -25293");
    EXPECT_STREQ(KeychainError::osError(0).what(), "Keychain error: 0");
    EXPECT_STREQ(
        KeychainError::duplicateItem().what(), "Credentials already exist for this project.");
    EXPECT_STREQ(KeychainError::itemNotFound().what(), "No credentials found for this project.");
    EXPECT_STREQ(KeychainError::unexpectedData().what(), "Could not decode stored credentials.");
    EXPECT_EQ(KeychainError::osError(-25293).status(), -25293);
    EXPECT_EQ(KeychainError::itemNotFound().kind(), KeychainError::Kind::itemNotFound);
}

class KeychainServiceTest : public nimbrel::test::PrivateKeyringTest
{
protected:
    // Runs after a failed test too, so no item outlives its test. The result is ignored because
    // the test may already have removed the item; a skipped test leaves the store untouched.
    void TearDown() override
    {
        if (!IsSkipped())
            SecretStore::remove(KeychainService::service, m_account);
    }
    // GoogleTest builds a new fixture object for each test, so this is evaluated once per test and
    // TearDown removes the same account that the test used.
    const std::string m_account = uniqueAccount();
};

TEST_F(KeychainServiceTest, SaveLoadOverwriteDelete)
{
    KeychainService::save(keys, m_account);
    EXPECT_EQ(KeychainService::load(m_account), keys);

    const AWSCredentials profile {"", "", "ap-south-1", "dev"};
    KeychainService::save(profile, m_account);
    EXPECT_EQ(KeychainService::load(m_account), profile) << "the second save overwrites";

    // Reads the item without the service to pin down the stored format. ASSERT ends the test if
    // the copy fails, before raw is dereferenced.
    std::optional<std::string> raw;
    ASSERT_EQ(SecretStore::copy(KeychainService::service, m_account, raw), SecretStore::success);
    EXPECT_EQ(json::parse(*raw), json::parse(profile.toJSON())) << "stored as the record's JSON";

    KeychainService::remove(m_account);
    try {
        KeychainService::load(m_account);
        FAIL() << "still there";
    } catch (const KeychainError &error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::itemNotFound);
        EXPECT_STREQ(error.what(), "No credentials found for this project.");
    }
    EXPECT_NO_THROW(KeychainService::remove(m_account)) << "deleting nothing succeeds";
}

TEST_F(KeychainServiceTest, UndecodableItemFailsWithoutQuotingIt)
{
    // Valid JSON without a region, planted through SecretStore directly because save writes
    // complete records. Loading must report a DecodingError, not a KeychainError.
    const std::string payload = R"({"accessKeyID":"a","secretAccessKey":"PAYLOADSECRET"})";
    ASSERT_EQ(SecretStore::add(KeychainService::service, m_account, payload), SecretStore::success);
    try {
        KeychainService::load(m_account);
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_EQ(std::string(error.what()).find("PAYLOADSECRET"), std::string::npos);
    }
}

} // namespace
