#pragma once

#include "AWS/ClientConfiguration.h"
#include "AWS/Credentials/StaticCredentialsProvider.h"
#include "AWS/ServiceClient.h"
#include "Services/ScannerTestSupport.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

// The fake endpoint of the scanner tests, with what paging tests ask of it: clients that
// never retry, JSON answers and errors, and a look at what each request sent.
class ScannerPagingTest : public ::ScannerTest
{
protected:
    // One attempt, so a scripted failure is not retried into the next scripted answer.
    std::shared_ptr<AWS::ServiceClient> client(AWS::ServiceDescriptor service)
    {
        AWS::ClientConfiguration configuration;
        configuration.service = std::move(service);
        configuration.region = "us-east-1";
        configuration.credentialsProvider
            = std::make_shared<AWS::StaticCredentialsProvider>("AKIDEXAMPLE", "secret");
        configuration.maxAttempts = 1;
        return std::make_shared<AWS::ServiceClient>(std::move(configuration));
    }

    void answerJSON(const nlohmann::json &body)
    {
        server.enqueue({.status = 200,
            .headers = {{"Content-Type", "application/x-amz-json-1.1"}},
            .body = body.dump()});
    }
    void answerJSONError(int status, const std::string &code)
    {
        server.enqueue({.status = status,
            .headers = {{"Content-Type", "application/x-amz-json-1.1"}},
            .body = nlohmann::json({{"__type", code}, {"message", "scripted"}}).dump()});
    }
    void answerXMLError(int status, const std::string &code)
    {
        server.enqueue({.status = status,
            .headers = {{"Content-Type", "text/xml"}},
            .body = "<ErrorResponse><Error><Type>Sender</Type><Code>" + code
                + "</Code><Message>scripted</Message></Error></ErrorResponse>"});
    }

    FakeHttpServer::Request request(std::size_t index) const
    {
        const auto all = server.requests();
        return index < all.size() ? all[index] : FakeHttpServer::Request {};
    }
    // The JSON body of a recorded request.
    nlohmann::json sent(std::size_t index) const
    {
        const std::string body = request(index).body;
        return body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body);
    }
    // The operation a json-protocol request names in X-Amz-Target ("ListQueues").
    std::string operation(std::size_t index) const
    {
        const std::string target = request(index).header("X-Amz-Target").value_or("");
        return target.substr(target.find('.') + 1);
    }
    // One form or query-string parameter of a recorded request, "" when absent.
    std::string parameter(std::size_t index, const std::string &name) const;
};

// The records' ids in order.
template<typename Resources> std::vector<std::string> idsOf(const Resources &resources)
{
    std::vector<std::string> ids;
    for (const auto &resource : resources)
        ids.push_back(resource.id);
    return ids;
}

} // namespace nimbrel::test
