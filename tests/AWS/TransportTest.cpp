// The transport's own promises: TLS peers are verified, and proxies come from the
// environment the way libcurl reads it.
#include "AWS/AWSError.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/ServiceClient.h"

#include "support/FakeHttpServer.h"
#include "support/MotoServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Sets no endpoint, so a test names one through AWS_ENDPOINT_URL before it makes a call. The
// single attempt keeps the request counts exact and lets a failure surface without retries.
AWS::ServiceClient sqsClient()
{
    AWS::ClientConfiguration configuration;
    configuration.service = AWS::ServiceDescriptor::sqs();
    configuration.region = "eu-west-1";
    configuration.credentialsProvider
        = std::make_shared<AWS::StaticCredentialsProvider>("AKID", "SECRET");
    configuration.maxAttempts = 1;
    return AWS::ServiceClient(configuration);
}

} // namespace

TEST(Transport, RefusesAServerWhoseCertificateIsNotTrusted)
{
    // moto's HTTPS mode serves a self-signed certificate: a client that skipped
    // verification would get an answer here.
    const auto server = nimbrel::test::MotoServer::start({}, true);
    NIMBREL_REQUIRE_OR_SKIP(server != nullptr, nimbrel::test::MotoServer::unavailableReason());
    nimbrel::test::ScopedEnvironment env;
    env.set("AWS_ENDPOINT_URL", server->baseURL());
    // A proxy from outside would stand between client and server, and its failure could be taken
    // for the refusal expected here.
    env.unset("https_proxy");
    env.unset("HTTPS_PROXY");
    env.unset("all_proxy");
    try {
        sqsClient().call(AWS::OperationRequest::rpc("ListQueues"));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const AWS::AWSError &error) {
        EXPECT_EQ(error.kind(), AWS::AWSError::Kind::network);
        // The network kind alone would also fit a refused connection, so the text has to show that
        // the certificate was the cause.
        EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
    }
}

TEST(Transport, SendsThroughTheProxyNamedInTheEnvironment)
{
    nimbrel::test::FakeHttpServer proxy;
    proxy.enqueue({.body = R"({"QueueUrls": []})"});
    nimbrel::test::ScopedEnvironment env;
    // Plain http goes only to this computer; nothing listens at this address.
    env.set("AWS_ENDPOINT_URL", "http://127.0.0.2:8080");
    env.set("http_proxy", proxy.baseURL());
    // An exemption list from outside could cover the address and send the call past the proxy.
    env.unset("no_proxy");
    env.unset("NO_PROXY");
    env.unset("all_proxy");
    const auto answer = sqsClient().call(AWS::OperationRequest::rpc("ListQueues"));
    EXPECT_TRUE(answer.body["QueueUrls"].list().has_value());
    ASSERT_EQ(proxy.requestCount(), 1u);
    // A client sends a proxy the complete URL as its target, where a direct request would carry
    // just "/". The Host header still names the destination, not the proxy.
    EXPECT_EQ(proxy.requests()[0].target, "http://127.0.0.2:8080/");
    EXPECT_EQ(proxy.requests()[0].header("Host"), "127.0.0.2:8080");

    // Hosts listed in no_proxy go direct (and here find nobody listening).
    env.set("no_proxy", "127.0.0.2");
    // The client is built anew after the variable has changed. The exception shows that the direct
    // connection failed, and the unchanged count that the proxy was not asked.
    EXPECT_THROW(sqsClient().call(AWS::OperationRequest::rpc("ListQueues")), AWS::AWSError);
    EXPECT_EQ(proxy.requestCount(), 1u);
}

TEST(Transport, AnOversizedAnswerEndsTheCall)
{
    nimbrel::test::FakeHttpServer server;
    // Five times the limit set below. The status is left at its default, so the size is what makes
    // this answer unacceptable.
    server.enqueue({.body = std::string(5000, 'x')});
    AWS::HttpTransport::Settings settings;
    settings.maxBodyBytes = 1000;
    // Goes straight to the transport, without a service client, credentials or a signature, so the
    // limit is tested by itself.
    AWS::HttpRequest request;
    request.scheme = "http";
    request.host = "127.0.0.1";
    request.port = server.port();
    try {
        AWS::HttpTransport(settings).send(request);
        ADD_FAILURE() << "the answer was taken whole";
    } catch (const AWS::AWSError &error) {
        EXPECT_EQ(error.kind(), AWS::AWSError::Kind::malformedResponse);
        EXPECT_NE(std::string(error.what()).find("larger than 1000 bytes"), std::string::npos);
    }
}

TEST(Transport, CallsOnOneThreadShareAnOpenConnection)
{
    nimbrel::test::FakeHttpServer server;
    for (int i = 0; i < 3; ++i) {
        // The answers must leave the connection open; if the server closed it, the next call would
        // have to connect again.
        server.enqueue({.body = R"({"QueueUrls": []})", .keepAlive = true});
    }
    nimbrel::test::ScopedEnvironment env;
    env.set("AWS_ENDPOINT_URL", server.baseURL());
    env.unset("http_proxy");
    const auto client = sqsClient();
    for (int i = 0; i < 3; ++i) {
        client.call(
            AWS::OperationRequest::rpc("ListQueues", {{"QueueNamePrefix", std::to_string(i)}}));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The server notes which connection a request came in on, so equal values mean that no new one
    // was opened.
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
    // The last body still belongs to the last call, so reusing the connection did not carry over
    // data from an earlier request.
    EXPECT_EQ(nlohmann::json::parse(requests[2].body), (nlohmann::json {{"QueueNamePrefix", "2"}}));
}

TEST(Transport, RefusesHeadersThatWouldSplitTheRequest)
{
    nimbrel::test::FakeHttpServer server;
    AWS::HttpRequest request;
    request.scheme = "http";
    request.host = "127.0.0.1";
    request.port = server.port();
    // Covers a full line break in a value, a lone line feed in a name and a lone carriage return
    // in a value. Each is enough to be refused.
    for (const auto &header : std::vector<std::pair<std::string, std::string>> {
             {"x-amz-sso_bearer_token", "token\r\nX-Injected: yes"}, {"Bad\nName", "v"},
             {"x-amz-target", "a\rb"}}) {
        SCOPED_TRACE(header.first);
        // Replaces the whole list, so a refusal can be caused by this header alone.
        request.headers = {header};
        try {
            AWS::HttpTransport().send(request);
            ADD_FAILURE() << "sent";
        } catch (const AWS::AWSError &error) {
            EXPECT_EQ(error.kind(), AWS::AWSError::Kind::configuration);
            // The error must not repeat the value, which may be a secret. In the first case the
            // header's name contains "token" too, so the message cannot quote that name either.
            EXPECT_EQ(std::string(error.what()).find("token"), std::string::npos);
        }
    }
    // Checked after all three attempts: the refusal has to come before anything is sent, not as a
    // reaction to an answer.
    EXPECT_EQ(server.requestCount(), 0u);
}
