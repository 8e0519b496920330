/*
 * Pages through ListStateMachines and turns its entries into resources for the map. The token
 * member is spelled nextToken in both the request and the answer, and the lambda sees one state
 * machine at a time.
 */
#include "Services/Scanners/StepFunctionsScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> StepFunctionsScanner::scanStateMachines() const
{
    // A page size of 0 asks for the service's own.
    return scanPages(client, AWS::OperationRequest::rpc("ListStateMachines", {{"maxResults", 0}}),
        "nextToken", inputMember("nextToken"), "stateMachines",
        [](const AnswerNode &item, auto &result) {
            const auto arn = item["stateMachineArn"].string();
            const auto name = item["name"].string();
            // The ARN becomes the id and has no fallback, so an entry lacking either text is left
            // out.
            if (!arn || !name)
                return;
            AWSResource machine;
            machine.id = *arn;
            machine.serviceType = AWSServiceType::stepFunction;
            machine.name = *name;
            putText(machine, ResourceProperties::type, item["type"]);
            putDate(machine, "creationDate", item["creationDate"]);
            result.push_back(std::move(machine));
        });
}
