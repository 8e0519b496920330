#include "Services/Scanners/AthenaScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> AthenaScanner::scanWorkGroups() const
{
    return scanPages(client, AWS::OperationRequest::rpc("ListWorkGroups"), "NextToken",
        inputMember("NextToken"), "WorkGroups", [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource group;
            group.id = "athena-wg-" + *name;
            group.serviceType = AWSServiceType::athena;
            group.name = *name;
            putText(group, ResourceProperties::state, item["State"]);
            putText(group, ResourceProperties::description, item["Description"]);
            putText(group, "engineVersion", item["EngineVersion"]["EffectiveEngineVersion"]);
            result.push_back(std::move(group));
        });
}
