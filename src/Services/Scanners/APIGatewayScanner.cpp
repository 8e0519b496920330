#include "Services/Scanners/APIGatewayScanner.h"

#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> APIGatewayScanner::scanRestAPIs() const
{
    auto request = AWS::OperationRequest::rest("GetRestApis", "GET", "/restapis");
    request.query.emplace_back("limit", "500");
    return scanPages(client, std::move(request), "position", queryParameter("position"), "item",
        [](const AnswerNode &item, auto &result) {
            const auto id = item["id"].string();
            const auto name = item["name"].string();
            if (!id || !name)
                return;
            AWSResource api;
            api.id = "apigw-" + *id;
            api.serviceType = AWSServiceType::apiGateway;
            api.name = *name;
            api.properties["apiId"] = *id;
            putText(api, ResourceProperties::description, item["description"]);
            const auto types = item["endpointConfiguration"]["types"].items();
            if (!types.empty())
                putText(api, "endpointType", types.front());
            putDate(api, "createdDate", item["createdDate"]);
            result.push_back(std::move(api));
        });
}
