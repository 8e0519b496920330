#include "Services/Scanners/SQSScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// Without a page size SQS returns at most 1,000 queues and never a token, so larger
// accounts would lose queues silently; with the largest page size it pages.
constexpr int queuesPerPage = 1000;

} // namespace

std::vector<AWSResource> SQSScanner::scanQueues() const
{
    return scanPages(client,
        AWS::OperationRequest::rpc("ListQueues", {{"MaxResults", queuesPerPage}}), "NextToken",
        inputMember("NextToken"), "QueueUrls", [this](const AnswerNode &item, auto &result) {
            const auto url = item.string();
            if (!url)
                return;
            // A queue whose attributes cannot be read is still recorded, without them.
            const AnswerNode attributes = memberOrAbsent(client,
                AWS::OperationRequest::rpc(
                    "GetQueueAttributes", {{"QueueUrl", *url}, {"AttributeNames", {"All"}}}),
                "Attributes");
            AWSResource queue;
            queue.id = attributes["QueueArn"].string().value_or(*url);
            queue.serviceType = AWSServiceType::sqs;
            queue.name = lastPiece(*url, '/');
            queue.properties["queueUrl"] = *url;
            putText(queue, "approximateMessageCount", attributes["ApproximateNumberOfMessages"]);
            putText(queue, "visibilityTimeout", attributes["VisibilityTimeout"]);
            putText(queue, "createdTimestamp", attributes["CreatedTimestamp"]);
            result.push_back(std::move(queue));
        });
}
