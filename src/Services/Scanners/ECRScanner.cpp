/*
 * Pages through DescribeRepositories by nextToken and builds each record straight from the
 * listing, with no further call per repository.
 */
#include "Services/Scanners/ECRScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> ECRScanner::scanRepositories() const
{
    return scanPages(client, AWS::OperationRequest::rpc("DescribeRepositories"), "nextToken",
        inputMember("nextToken"), "repositories", [](const AnswerNode &item, auto &result) {
            const auto name = item["repositoryName"].string();
            // The record needs a name, and so does the fallback id, hence the check comes first: a
            // repository named web without an ARN gets the id ecr-web.
            if (!name)
                return;
            AWSResource repository;
            repository.id = item["repositoryArn"].string().value_or("ecr-" + *name);
            repository.serviceType = AWSServiceType::ecr;
            repository.name = *name;
            putText(repository, "repositoryUri", item["repositoryUri"]);
            putDate(repository, "createdAt", item["createdAt"]);
            result.push_back(std::move(repository));
        });
}
