// Nothing the client prints or puts in an error text may hold a secret key, a session
// token, a signature or a request or answer body, with every diagnostic switch on.
#include "AWS/AWSError.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/ServiceClient.h"

#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

// Sends what this process writes to standard output and error into a file while alive.
class CapturedOutput
{
public:
    // The capture works on file descriptors, so it catches C stdio and C++ streams as well as code
    // that writes to descriptor 1 or 2 directly.
    CapturedOutput()
    {
        // Text still in a buffer was written before the capture began, so it goes to the old
        // destinations first; otherwise it would be flushed into the file and counted as captured.
        std::fflush(nullptr);
        std::cout.flush();
        std::cerr.flush();
        // mkstemp replaces the X's in place, so the name has to be a writable array and m_path is
        // taken only after the call.
        char name[] = "/tmp/nimbrel-output-XXXXXX";
        m_file = ::mkstemp(name);
        m_path = name;
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        ::dup2(m_file, STDOUT_FILENO);
        ::dup2(m_file, STDERR_FILENO);
    }
    ~CapturedOutput() { finish(); }

    // Can be called more than once: the first call restores the descriptors and stores the text,
    // and later ones, including the destructor's, find m_file at -1 and only return m_text.
    std::string finish()
    {
        if (m_file >= 0) {
            // Flushing has to come before the descriptors are put back, or the last buffered text
            // would reach the terminal and be missing from the result.
            std::fflush(nullptr);
            std::cout.flush();
            std::cerr.flush();
            ::dup2(m_savedOut, STDOUT_FILENO);
            ::dup2(m_savedErr, STDERR_FILENO);
            ::close(m_savedOut);
            ::close(m_savedErr);
            ::close(m_file);
            m_file = -1;
            // Opening the file anew by path starts reading at its beginning, while m_file's own
            // offset stands at the end of what was written.
            std::ifstream in(m_path);
            std::stringstream text;
            text << in.rdbuf();
            m_text = text.str();
            ::unlink(m_path.c_str());
        }
        return m_text;
    }

private:
    int m_file = -1;
    int m_savedOut = -1;
    int m_savedErr = -1;
    std::string m_path;
    std::string m_text;
};

} // namespace

TEST(NoSecretsPrinted, CallsOfEveryOutcomeLeakNothing)
{
    const std::string secret = "SECRETKEYwJalrXUtnFEMIK7MDENGbPxRfiCYzz";
    const std::string token = "SESSIONTOKENFwoGZXIvYXdzEBYaDHQa";
    const std::string requestMarker = "REQUESTBODYMARKER42";
    const std::string answerMarker = "ANSWERBODYMARKER17";

    nimbrel::test::FakeHttpServer server;
    nimbrel::test::ScopedEnvironment env;
    env.set("AWS_ENDPOINT_URL", server.baseURL());
    // Qt reads this variable when its logging starts up, which may already have happened in this
    // process, so the same rule is also set directly.
    env.set("QT_LOGGING_RULES", "*=true");
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    // The reset sits in a destructor because a failing ASSERT returns from the test early and
    // would skip a plain call at the end.
    struct QuietAgain
    {
        ~QuietAgain() { QLoggingCategory::setFilterRules(QString()); }
    } quietAgain;

    using Answer = nimbrel::test::FakeHttpServer::Answer;
    // Seven answers are queued for five calls because a call may take two attempts. Only the first
    // is a well-formed success.
    server.enqueue(Answer {.body = std::string(R"({"Name": ")") + answerMarker + "\"}"});
    server.enqueue(Answer {.status = 400,
        .body = R"({"__type":"AccessDeniedException","message":"denied"})" + answerMarker});
    server.enqueue(Answer {.status = 503, .body = answerMarker});
    server.enqueue(Answer {.status = 500, .body = answerMarker});
    // The marker is unquoted and the object never closes, so parsing fails right at the marker,
    // where a parser's own message might quote it.
    server.enqueue(Answer {.body = "{\"broken\": " + answerMarker});
    server.enqueue(Answer {.dropConnection = true});
    // The five-second delay is far longer than the 300 ms inactivity timeout set below, so the
    // client gives up first.
    server.enqueue(Answer {.status = 200, .body = answerMarker, .delay = std::chrono::seconds(5)});

    AWS::ClientConfiguration configuration;
    configuration.service = AWS::ServiceDescriptor::secretsManager();
    configuration.region = "eu-west-1";
    // The access key ID is left out of the forbidden words; only the secret and the token are
    // looked for.
    configuration.credentialsProvider
        = std::make_shared<AWS::StaticCredentialsProvider>("AKIDVISIBLE", secret, token);
    configuration.maxAttempts = 2;
    configuration.retryBaseDelay = std::chrono::milliseconds(1);
    configuration.inactivityTimeout = std::chrono::milliseconds(300);
    const AWS::ServiceClient client(configuration);
    const auto request
        = AWS::OperationRequest::rpc("DescribeSecret", {{"SecretId", requestMarker}});

    std::vector<std::string> errorTexts;
    // Known only once a request has been recorded, but kept outside the block because the error
    // texts are searched for it too.
    std::string signature;
    {
        CapturedOutput output;
        for (int i = 0; i < 5; ++i) {
            try {
                client.call(request);
            } catch (const std::exception &error) {
                errorTexts.emplace_back(error.what());
            }
        }
        // The capture ends before the first expectation, since a failure reported while it ran
        // would go into the temporary file instead of the test's output.
        const std::string printed = output.finish();
        for (const std::string &forbidden : {secret, token, requestMarker, answerMarker}) {
            EXPECT_EQ(printed.find(forbidden), std::string::npos) << forbidden;
        }
        const auto recorded = server.requests();
        ASSERT_FALSE(recorded.empty());
        const std::string authorization = recorded[0].header("Authorization").value_or("");
        // "Signature=" has ten characters, and the signature closes the header, so the rest of the
        // text is the signature itself.
        signature = authorization.substr(authorization.find("Signature=") + 10);
        // A SHA-256 value in hex has 64 digits. Checking this first makes sure the searches below
        // look for a real signature.
        ASSERT_EQ(signature.size(), 64u);
        EXPECT_EQ(printed.find(signature), std::string::npos);
        EXPECT_EQ(printed.find("Authorization"), std::string::npos);
    }
    ASSERT_EQ(errorTexts.size(), 4u); // the first call succeeds
    for (const auto &text : errorTexts) {
        SCOPED_TRACE(text);
        for (const std::string &forbidden : {secret, token, requestMarker, signature}) {
            EXPECT_EQ(text.find(forbidden), std::string::npos) << forbidden;
        }
    }
}
