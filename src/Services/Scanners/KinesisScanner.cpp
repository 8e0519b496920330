/*
 * Pages through ListStreams and builds records from the stream summaries alone, with no further
 * request per stream.
 */
#include "Services/Scanners/KinesisScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> KinesisScanner::scanStreams() const
{
    // A token alone does not mean more streams: the flag must say so too.
    return scanPages(client, AWS::OperationRequest::rpc("ListStreams"), "NextToken",
        inputMember("NextToken"), "StreamSummaries",
        [](const AnswerNode &item, auto &result) {
            // The name is the one required member, since both the record's name and its fallback
            // id rest on it.
            const auto name = item["StreamName"].string();
            if (!name)
                return;
            AWSResource stream;
            // A stream named "clicks" without an ARN in its summary gets the id "kinesis-clicks".
            stream.id = item["StreamARN"].string().value_or("kinesis-" + *name);
            stream.serviceType = AWSServiceType::kinesis;
            stream.name = *name;
            putText(stream, "status", item["StreamStatus"]);
            putText(stream, "streamMode", item["StreamModeDetails"]["StreamMode"]);
            putDate(stream, "createdAt", item["StreamCreationTimestamp"]);
            result.push_back(std::move(stream));
        },
        {.moreFlag = "HasMoreStreams"});
}
