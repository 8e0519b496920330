// Runs the two public Signature Version 4 suites against the signer: every case's canonical
// request, string to sign and Authorization header must match byte for byte.
#include "AWS/SigV4Signer.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as they are stored, which matters for request bodies. A file that
// cannot be opened gives an empty string, so the comparison that uses it fails rather than this
// function.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A request as the suites write it: request line, headers (continuation lines begin with
// blanks), a blank line, the body. The target is taken as it would go on the wire.
AWS::HttpRequest parseRequest(const std::string &text)
{
    AWS::HttpRequest request;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // The target lies between the first and the last space, so it may hold spaces itself. In "GET
    // /example space/ HTTP/1.1" these are at 3 and 19, and the 15 characters from 4 on give
    // "/example space/". A carriage return at the end of the line falls behind the last space and
    // is dropped with the version.
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    request.method = line.substr(0, firstSpace);
    const std::string target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    // The case without a question mark needs its own branch: npos + 1 wraps to 0, and substr(0)
    // would make the whole target the query. For the path, substr(0, npos) already gives all of
    // it.
    request.query = question == std::string::npos ? "" : target.substr(question + 1);
    while (std::getline(in, line)) {
        // getline() removes the line feed but not a carriage return before it. Left in place, it
        // would end up in the header values and keep the blank line from being recognised.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            break;
        }
        // A continuation joins the value before it with its line break and leading blanks intact,
        // so folding the whitespace is left to the signer under test. The check for an existing
        // header protects back() from an empty list.
        if ((line.front() == ' ' || line.front() == '\t') && !request.headers.empty()) {
            request.headers.back().second += "\n" + line;
            continue;
        }
        // The split is at the first colon, so a value may contain more of them: "a:b:c" becomes
        // the name "a" and the value "b:c". Blanks after the colon stay in the value.
        const size_t colon = line.find(':');
        request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    // After the blank line the stream stands on the first byte of the body. If the headers ran to
    // the end of the text, the last getline() failed and tellg() gives -1, so the body stays
    // empty.
    const std::streamoff bodyStart = in.tellg();
    if (bodyStart >= 0) {
        request.body = text.substr(static_cast<size_t>(bodyStart));
    }
    request.host = request.header("Host").value_or("");
    return request;
}

// The signing time is part of what is signed, so the recorded signatures can be reproduced only
// with this fixed moment, never with the real clock.
std::chrono::system_clock::time_point suiteTime()
{
    // 2015-08-30T12:36:00Z
    return std::chrono::system_clock::time_point(std::chrono::seconds(1440938160));
}

// Takes line ends off the end of an expectation file, since the signer's strings are compared
// without one. Trailing spaces stay and count in the comparison.
std::string trimmedEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The Authorization value of a signed request file.
std::string authorizationOf(const std::string &signedRequest)
{
    const auto request = parseRequest(signedRequest);
    return request.header("Authorization").value_or("");
}

struct SuiteCase
{
    // The folder relative to the suite's root, such as "post-sts-token/post-sts-header-after". It
    // serves as the sort key, as the trace in failures and as the key for skipping.
    std::string name;
    fs::path folder;
};

// Finds cases by a file whose name ends with the marker and takes the folder around it as the
// case, so a folder should hold one such file. The dot in ".req" matters: without it the .creq and
// .sreq files would match as well. A root that does not exist gives an empty list.
std::vector<SuiteCase> casesIn(const fs::path &root, const std::string &marker)
{
    std::vector<SuiteCase> cases;
    if (!fs::exists(root)) {
        return cases;
    }
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename().string().ends_with(marker)) {
            cases.push_back({fs::relative(entry.path().parent_path(), root).string(),
                entry.path().parent_path()});
        }
    }
    // Directory iteration has no defined order; sorting makes runs report in the same sequence.
    std::sort(
        cases.begin(), cases.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return cases;
}

} // namespace

TEST(SigV4Suite, BotocoreSuiteMatchesEveryCase)
{
    const fs::path root = nimbrel::test::testdataDir() / "aws/sigv4/botocore-aws4_testsuite";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(root), "sigv4 test data missing at " + root.string());
    // The token goes on after signing there: no service this client calls wants that.
    const std::set<std::string> skipped = {"post-sts-token/post-sts-header-after"};

    const auto cases = casesIn(root, ".req");
    // Guards against a test that passes because an incomplete data folder left little or nothing
    // to compare.
    ASSERT_GE(cases.size(), 25u);
    size_t checked = 0;
    for (const auto &testCase : cases) {
        if (skipped.contains(testCase.name)) {
            continue;
        }
        SCOPED_TRACE(testCase.name);
        // The files carry the name of their folder: for a folder "a/b" the stem is "a/b/b", to
        // which the extensions are added.
        const std::string stem = (testCase.folder / testCase.folder.filename()).string();
        AWS::HttpRequest request = parseRequest(readFile(stem + ".req"));
        const AWS::HttpRequest expectedSigned = parseRequest(readFile(stem + ".sreq"));

        AWS::Credentials credentials {
            "AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", std::nullopt, std::nullopt};
        if (!request.header("X-Amz-Security-Token")) {
            // The request to be signed lacks the token, so it is taken from the recorded signed
            // request. In a case without a token the header is absent there too, and the
            // credentials stay without one.
            credentials.sessionToken = expectedSigned.header("X-Amz-Security-Token");
        }
        const AWS::SigV4Signer::Parameters parameters {"us-east-1", "service", suiteTime()};
        AWS::SigV4Signer::sign(request, credentials, parameters);

        // Computed after sign(), which adds headers to the request that the signature covers. The
        // Authorization header is there by now as well and must not show up in the result.
        // Comparing the three stages in this order shows where a wrong signature first went
        // astray.
        const std::string canonical = AWS::SigV4Signer::canonicalRequest(request, parameters);
        EXPECT_EQ(canonical, trimmedEnd(readFile(stem + ".creq")));
        EXPECT_EQ(AWS::SigV4Signer::stringToSign(canonical, parameters),
            trimmedEnd(readFile(stem + ".sts")));
        EXPECT_EQ(
            request.header("Authorization").value_or(""), trimmedEnd(readFile(stem + ".authz")));
        ++checked;
    }
    // Also proves that the skipped names exist: with 30 cases and one name skipped, 29 must have
    // been checked. If that name matched no folder, 30 would be checked and the test would fail.
    EXPECT_EQ(checked, cases.size() - skipped.size());
}

TEST(SigV4Suite, AwsCAuthSuiteMatchesEveryHeaderSigningCase)
{
    const fs::path root = nimbrel::test::testdataDir() / "aws/sigv4/aws-c-auth-v4";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(root), "sigv4 test data missing at " + root.string());
    // The query-*.txt files are presigned URLs, which this client never makes; only the
    // header-signing expectations are compared.
    const auto cases = casesIn(root, "context.json");
    ASSERT_GE(cases.size(), 30u);
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto context = nlohmann::json::parse(readFile(testCase.folder / "context.json"));
        if (context.value("omit_session_token", false)) {
            // Token added after signing: not used by any service this client calls.
            continue;
        }
        AWS::HttpRequest request = parseRequest(readFile(testCase.folder / "request.txt"));
        const auto &keys = context["credentials"];
        AWS::Credentials credentials {keys["access_key_id"].get<std::string>(),
            keys["secret_access_key"].get<std::string>(), std::nullopt, std::nullopt};
        if (keys.contains("token")) {
            credentials.sessionToken = keys["token"].get<std::string>();
        }
        AWS::SigV4Signer::Parameters parameters {context["region"].get<std::string>(),
            context["service"].get<std::string>(), suiteTime()};
        // A context that leaves these settings out gets a normalised path and no header for the
        // body hash.
        parameters.normalizePath = context.value("normalize", true);
        parameters.signedBodyHeader = context.value("sign_body", false);
        AWS::SigV4Signer::sign(request, credentials, parameters);

        const std::string canonical = AWS::SigV4Signer::canonicalRequest(request, parameters);
        EXPECT_EQ(
            canonical, trimmedEnd(readFile(testCase.folder / "header-canonical-request.txt")));
        EXPECT_EQ(AWS::SigV4Signer::stringToSign(canonical, parameters),
            trimmedEnd(readFile(testCase.folder / "header-string-to-sign.txt")));
        // The expected value is cut out of the recorded signed request with the same parser. If it
        // has no such header the result is empty, which cannot equal a real signature.
        EXPECT_EQ(authorizationOf(readFile(testCase.folder / "header-signed-request.txt")),
            request.header("Authorization").value_or(""));
    }
}

TEST(SigV4Signer, S3SignsThePathAsSentAndDeclaresTheBodyHash)
{
    // S3 object keys may hold "//" and "%2F"; normalising or re-encoding them would sign a
    // different resource than the one requested.
    AWS::HttpRequest request;
    request.method = "GET";
    request.host = "bucket.s3.amazonaws.com";
    request.path = "/my-object//example%2Fphoto.user";
    AWS::SigV4Signer::Parameters parameters {"us-east-1", "s3", suiteTime()};
    parameters.normalizePath = false;
    parameters.doubleEncodePath = false;
    parameters.signedBodyHeader = true;
    AWS::SigV4Signer::sign(request, {"AKID", "SECRET", std::nullopt, std::nullopt}, parameters);
    const std::string canonical = AWS::SigV4Signer::canonicalRequest(request, parameters);
    // The line breaks on both sides make the path match as a complete line, so a path with
    // something added before or after it fails.
    EXPECT_NE(canonical.find("\n/my-object//example%2Fphoto.user\n"), std::string::npos);
    // The request has no body, so this is the SHA-256 of zero bytes.
    EXPECT_EQ(request.header("x-amz-content-sha256"),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The name can appear here only through the list of signed headers, so the body hash header
    // must be added before the signature is made.
    EXPECT_NE(request.header("Authorization")->find("x-amz-content-sha256"), std::string::npos);

    // Everywhere else an encoded path is encoded once more.
    AWS::HttpRequest other = request;
    // With the default settings "//" shrinks to "/" and the percent sign itself is encoded as %25,
    // which turns %2F into %252F. The copy still carries the headers of the first signing, which
    // does not matter because just the path line is examined.
    AWS::SigV4Signer::Parameters regular {"us-east-1", "service", suiteTime()};
    EXPECT_NE(AWS::SigV4Signer::canonicalRequest(other, regular)
                  .find("\n/my-object/example%252Fphoto.user\n"),
        std::string::npos);
}
