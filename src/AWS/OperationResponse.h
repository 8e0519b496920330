#pragma once

#include "AWS/AnswerNode.h"
#include "AWS/HttpResponse.h"

namespace AWS {

// A successful answer. `body` is where the operation's output members are read:
//   ec2: the root element (<DescribeInstancesResponse>);
//   query: the <OperationResult> element (absent when the answer has none);
//   json, restJson: the JSON body (an empty body reads as an empty object);
//   restXml: the root element (<ListAllMyBucketsResult>), absent for an empty body.
// Members bound to headers or the status code are read from `http`.
struct OperationResponse
{
    HttpResponse http;
    AnswerNode body;
    // x-amzn-RequestId, x-amz-request-id or the body's RequestId, when given.
    std::string requestId;
};

} // namespace AWS
