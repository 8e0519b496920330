#include "Services/Scanners/SNSScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

#include <exception>
#include <map>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// The topic's attributes by name; empty when they cannot be read.
std::map<std::string, AnswerNode> topicAttributes(const ScanClient &client, const std::string &arn)
{
    std::map<std::string, AnswerNode> attributes;
    try {
        const auto answer = callOnce(
            client, AWS::OperationRequest::rpc("GetTopicAttributes", {{"TopicArn", arn}}));
        for (auto &[name, value] : answer["Attributes"].map().value_or(AnswerNode::Entries {}))
            attributes.emplace(name, value);
    } catch (const std::exception &) {
        // The topic is still there; it is recorded without its attributes.
        attributes.clear();
    }
    return attributes;
}

} // namespace

std::vector<AWSResource> SNSScanner::scanTopics() const
{
    return scanPages(client, AWS::OperationRequest::rpc("ListTopics"), "NextToken",
        inputMember("NextToken"), "Topics", [this](const AnswerNode &item, auto &result) {
            const auto arn = item["TopicArn"].string();
            if (!arn)
                return;
            auto attributes = topicAttributes(client, *arn);
            AWSResource topic;
            topic.id = *arn;
            topic.serviceType = AWSServiceType::sns;
            topic.name = lastPiece(*arn, ':');
            topic.properties["topicArn"] = *arn;
            putText(topic, "displayName", attributes["DisplayName"]);
            putText(topic, "subscriptionCount", attributes["SubscriptionsConfirmed"]);
            result.push_back(std::move(topic));
        });
}
