#pragma once

#include "AWS/Endpoint.h"
#include "AWS/ServiceDescriptor.h"
#include "Services/AWSClientFactory.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scanners against the local fake server: every service's endpoint points at it, and the
// clients come from the real factory with typed keys.
class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto &service : AWS::ServiceDescriptor::all())
            env.unset(AWS::Endpoint::overrideVariableName(service));
        for (const char *proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env.unset(proxy);
        env.set("AWS_ENDPOINT_URL", server.baseURL());
    }

    // An ec2-protocol answer: the operation's response element around the members.
    void ec2Answer(const std::string &operation, const std::string &members)
    {
        server.enqueue({.status = 200,
            .body = "<" + operation
                + "Response xmlns=\"http://ec2.amazonaws.com/doc/"
                  "2016-11-15/\"><requestId>r</requestId>"
                + members + "</" + operation + "Response>"});
    }

    // A query-protocol answer: the members inside <OperationResult>.
    void queryAnswer(const std::string &operation, const std::string &members)
    {
        server.enqueue({.status = 200,
            .body = "<" + operation + "Response><" + operation + "Result>" + members + "</"
                + operation
                + "Result><ResponseMetadata><RequestId>r"
                  "</RequestId></ResponseMetadata></"
                + operation + "Response>"});
    }

    void jsonAnswer(const std::string &body)
    {
        server.enqueue({.status = 200,
            .headers = {{"Content-Type", "application/x-amz-json-1.0"}},
            .body = body});
    }

    void xmlAnswer(const std::string &body)
    {
        server.enqueue(
            {.status = 200, .headers = {{"Content-Type", "application/xml"}}, .body = body});
    }

    // A client error that no client retries.
    void accessDenied(const std::string &body = "<Response><Errors><Error><Code>AccessDenied"
                                                "</Code><Message>denied</Message></Error></Errors>"
                                                "<RequestID>r</RequestID></Response>")
    {
        server.enqueue({.status = 403, .body = body});
    }

    std::vector<nimbrel::test::FakeHttpServer::Request> requests() const
    {
        return server.requests();
    }

    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::FakeHttpServer server;
    AWSClientFactory factory {AWSCredentials {"AKIDSCANNER", "scanner-secret", "us-east-1", {}}};
};
