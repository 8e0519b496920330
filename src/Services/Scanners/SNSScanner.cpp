/*
 * Pages through the topic ARNs and asks for each topic's attributes before building its record, so
 * a scan costs one request per topic on top of the listing.
 */
#include "Services/Scanners/SNSScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

#include <map>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> SNSScanner::scanTopics() const
{
    return scanPages(client, AWS::OperationRequest::rpc("ListTopics"), "NextToken",
        inputMember("NextToken"), "Topics", [this](const AnswerNode &item, auto &result) {
            const auto arn = item["TopicArn"].string();
            if (!arn)
                return;
            // A topic whose attributes cannot be read is still recorded, without them.
            std::map<std::string, AnswerNode> attributes;
            const AnswerNode answered = memberOrAbsent(client,
                AWS::OperationRequest::rpc("GetTopicAttributes", {{"TopicArn", *arn}}),
                "Attributes");
            // A failed attribute request leaves this map empty. The later lookups by name then
            // create absent nodes, for which putText writes nothing.
            for (auto &[name, value] : answered.map().value_or(AnswerNode::Entries {}))
                attributes.emplace(name, value);
            AWSResource topic;
            topic.id = *arn;
            topic.serviceType = AWSServiceType::sns;
            // The name is the ARN's last part: "arn:aws:sns:us-east-1:123456789012:orders" gives
            // "orders".
            topic.name = lastPiece(*arn, ':');
            topic.properties["topicArn"] = *arn;
            putText(topic, "displayName", attributes["DisplayName"]);
            // SNS returns attribute values as texts, even counts, so this is read with putText
            // rather than putInteger.
            putText(topic, "subscriptionCount", attributes["SubscriptionsConfirmed"]);
            result.push_back(std::move(topic));
        });
}
