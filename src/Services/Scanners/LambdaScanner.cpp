/*
 * Pages through the Lambda function listing and maps each named function's configuration to a
 * record, tied to its network by the parent and associated ids. Lambda's REST interface returns
 * the token as NextMarker in the body and takes it back as the Marker query parameter.
 */
#include "Services/Scanners/LambdaScanner.h"

#include "Models/PropertyText.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> LambdaScanner::scanFunctions() const
{
    // Only the members below are read: the answer also carries each function's environment
    // variables, which may hold secrets and are never kept.
    return scanPages(client,
        AWS::OperationRequest::rest("ListFunctions", "GET", "/2015-03-31/functions/"), "NextMarker",
        queryParameter("Marker"), "Functions", [](const AnswerNode &item, auto &result) {
            const auto name = item["FunctionName"].string();
            if (!name)
                return;
            AWSResource function;
            function.id = item["FunctionArn"].string().value_or("lambda-" + *name);
            function.serviceType = AWSServiceType::lambda;
            function.name = *name;
            putText(function, ResourceProperties::runtime, item["Runtime"]);
            putText(function, ResourceProperties::handler, item["Handler"]);
            // The unit becomes part of the stored text: 128 is kept as "128 MB", and a timeout of
            // 30 as "30s".
            putInteger(function, ResourceProperties::memorySize, item["MemorySize"], " MB");
            putInteger(function, ResourceProperties::timeout, item["Timeout"], "s");
            putText(function, "lastModified", item["LastModified"]);
            // Unlike the put helpers used around it, this writes the key even when the size is
            // absent, which then reads as zero.
            function.properties["codeSize"]
                = PropertyText::integer(item["CodeSize"].integer().value_or(0));
            putText(function, ResourceProperties::description, item["Description"]);
            const AnswerNode vpc = item["VpcConfig"];
            putText(function, "vpcId", vpc["VpcId"]);
            // A record has a single parent, so a function in several subnets is placed under the
            // first one listed. With no subnets the parent stays unset, and vpcId is still written
            // if present.
            const auto subnets = texts(vpc["SubnetIds"].items());
            if (!subnets.empty())
                function.parentID = subnets.front();
            function.associatedIDs = texts(vpc["SecurityGroupIds"].items());
            result.push_back(std::move(function));
        });
}
