#include "Services/Scanners/CodeBuildScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// A repository address may carry a user name and password or token
// ("https://user:token@host/repo"); the map keeps the address without them.
std::string withoutUserInfo(std::string location)
{
    const auto scheme = location.find("://");
    if (scheme == std::string::npos)
        return location;
    const auto authority = scheme + 3;
    const auto authorityEnd = location.find_first_of("/?#", authority);
    const auto at = location.rfind(
        '@', authorityEnd == std::string::npos ? location.size() - 1 : authorityEnd - 1);
    if (at == std::string::npos || at < authority)
        return location;
    location.erase(authority, at + 1 - authority);
    return location;
}

} // namespace

std::vector<AWSResource> CodeBuildScanner::scanProjects() const
{
    std::vector<AWSResource> result;
    forEachPage(client, AWS::OperationRequest::rpc("ListProjects"), "nextToken",
        inputMember("nextToken"),
        [&](const AnswerNode &page) {
            const auto names = texts(page["projects"].items());
            if (names.empty())
                return;
            const auto batch = callOnce(
                client, AWS::OperationRequest::rpc("BatchGetProjects", {{"names", names}}));
            for (const auto &item : batch["projects"].items()) {
                const auto name = item["name"].string();
                if (!name)
                    continue;
                AWSResource project;
                project.id = item["arn"].string().value_or("codebuild-" + *name);
                project.serviceType = AWSServiceType::codeBuild;
                project.name = *name;
                putText(project, ResourceProperties::description, item["description"]);
                const AnswerNode source = item["source"];
                putText(project, "sourceType", source["type"]);
                if (const auto location = source["location"].string())
                    project.properties["sourceLocation"] = withoutUserInfo(*location);
                // Only these three members of the environment are read; its variables, which
                // may hold secrets, never are.
                const AnswerNode environment = item["environment"];
                putText(project, "environmentType", environment["type"]);
                putText(project, "computeType", environment["computeType"]);
                putText(project, "image", environment["image"]);
                putDate(project, "lastModified", item["lastModified"]);
                result.push_back(std::move(project));
            }
        },
        {.nonEmptyList = "projects"});
    return result;
}
