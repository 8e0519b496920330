/*
 * Pages through ListRoles and records each named role whose path does not mark it as
 * service-linked.
 */
#include "Services/Scanners/IAMScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> IAMScanner::scanRoles() const
{
    // IAM uses the name "Marker" both for the token in the answer and for the input of the next
    // request. IsTruncated must also be true before another page is asked for.
    return scanPages(client, AWS::OperationRequest::rpc("ListRoles"), "Marker",
        inputMember("Marker"), "Roles",
        [](const AnswerNode &item, auto &result) {
            const auto name = item["RoleName"].string();
            if (!name)
                return;
            // Service-linked roles belong to the AWS services that made them.
            const auto path = item["Path"].string();
            // A role without a path in the answer fails this test and is therefore kept.
            if (path && path->starts_with("/aws-service-role/"))
                return;
            AWSResource role;
            // The ARN is the preferred id; the name-based one stands in when the answer has none.
            role.id = item["Arn"].string().value_or("iam-role-" + *name);
            role.serviceType = AWSServiceType::iamRole;
            role.name = *name;
            putText(role, "path", item["Path"]);
            putDate(role, "createDate", item["CreateDate"]);
            putText(role, ResourceProperties::description, item["Description"]);
            result.push_back(std::move(role));
        },
        {.moreFlag = "IsTruncated"});
}
