/*
 * Gives the scanner tests a fake AWS on a local HTTP server. The ScannerTest fixture points the
 * endpoint variable at that server and lends its tests a client factory with fixed keys. A test
 * either queues single answers through the helpers, each wrapping its text the way one protocol
 * does, or installs emptyAccount as the server's fallback to serve a whole scan. The requests the
 * server received can be read back afterwards.
 */
#pragma once

#include "AWS/Endpoint.h"
#include "AWS/ServiceDescriptor.h"
#include "Services/AWSClientFactory.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A server that answers every listing of the standard plan with nothing but one VPC, and
// refuses the operations named in `failing` (ListBuckets, or any ec2/query Action or json
// target name).
inline std::function<nimbrel::test::FakeHttpServer::Answer(
    const nimbrel::test::FakeHttpServer::Request &)>
emptyAccount(std::vector<std::string> failing)
{
    // The list is captured by copy because the returned function outlives this call.
    return [failing](const nimbrel::test::FakeHttpServer::Request &request) {
        const std::string target = request.header("X-Amz-Target").value_or("");
        const bool isS3 = request.method == "GET" && request.path == "/";
        for (const auto &operation : failing) {
            // The closing "&" keeps "DescribeVpc" from also refusing DescribeVpcs, and so requires
            // another field after Action. The leading "." does the same for the start of a JSON
            // target's name. S3 sends no operation name, so its listing is known by GET on "/".
            const bool named = request.body.find("Action=" + operation + "&") != std::string::npos
                || target.ends_with("." + operation) || (operation == "ListBuckets" && isS3);
            if (!named)
                continue;
            // S3 puts <Error> at the root, while the other refusals use the ec2 form with <Errors>
            // around it.
            if (isS3)
                return nimbrel::test::FakeHttpServer::Answer {.status = 403,
                    .body = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message>"
                            "</Error>"};
            return nimbrel::test::FakeHttpServer::Answer {.status = 403,
                .body = "<Response><Errors><Error><Code>UnauthorizedOperation</Code><Message>"
                        "not allowed</Message></Error></Errors><RequestID>r</RequestID>"
                        "</Response>"};
        }
        // Requests without an Action field must all be answered before the code below, which reads
        // the operation from the form body.
        if (!target.empty() || request.path.starts_with("/2015-03-31")
            || request.path.starts_with("/restapis") || request.path.starts_with("/clusters")
            || request.path.starts_with("/v1/clusters"))
            return nimbrel::test::FakeHttpServer::Answer {.body = "{}"};
        // The CloudFront and Route 53 listings answer in XML.
        if (request.path.starts_with("/2020-05-31/") || request.path.starts_with("/2013-04-01/"))
            return nimbrel::test::FakeHttpServer::Answer {.body = "<Empty/>"};
        if (isS3)
            return nimbrel::test::FakeHttpServer::Answer {.body = "<ListAllMyBucketsResult/>"};
        // "Action=" is 7 characters long. In "Action=DescribeVpcs&Version=..." the value starts at
        // 7 and the next "&" is at 19, which gives the 12 characters of "DescribeVpcs".
        const auto start = request.body.find("Action=") + 7;
        const std::string action
            = request.body.substr(start, request.body.find('&', start) - start);
        if (action == "DescribeVpcs")
            return nimbrel::test::FakeHttpServer::Answer {.body
                = "<DescribeVpcsResponse><vpcSet><item><vpcId>vpc-1</vpcId></item>"
                  "</vpcSet></DescribeVpcsResponse>"};
        return nimbrel::test::FakeHttpServer::Answer {
            .body = "<" + action + "Response><" + action + "Result/></" + action + "Response>"};
    };
}

// Scanners against the local fake server: every service's endpoint points at it, and the
// clients come from the real factory with typed keys.
class ScannerTest : public ::testing::Test
{
protected:
    // An endpoint variable for a single service takes precedence over AWS_ENDPOINT_URL, and a
    // proxy setting could send the requests elsewhere, so both kinds are cleared first. A derived
    // fixture with its own SetUp has to call this one.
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
        // The members go straight into the response element, with no Result element as in
        // queryAnswer. They are inserted unescaped, so they must be well-formed XML.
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

    // The body is sent as given, so the caller writes the complete JSON document.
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
        // The default body has the ec2 error form; a test of a service with another error format
        // passes its own.
        server.enqueue({.status = 403, .body = body});
    }

    std::vector<nimbrel::test::FakeHttpServer::Request> requests() const
    {
        return server.requests();
    }

    // Members are destroyed in reverse order: the factory first, then the server, and the
    // environment last.
    nimbrel::test::ScopedEnvironment env;
    nimbrel::test::FakeHttpServer server;
    // Built with the fixture, so before SetUp changes the environment. The empty fourth value is
    // the place of a profile name; leaving it out makes the typed keys the credentials.
    AWSClientFactory factory {AWSCredentials {"AKIDSCANNER", "scanner-secret", "us-east-1", {}}};
};
