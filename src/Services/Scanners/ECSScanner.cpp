/*
 * Reads clusters and services in two steps per page: a List call yields ARNs, and one Describe
 * call turns that page's ARNs into details. scanServices works on a single cluster and takes its
 * ARN, which scanClusters stores as each record's id. Both collect into a local vector across
 * pages and skip a description that lacks its ARN or name.
 */
#include "Services/Scanners/ECSScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

#include <nlohmann/json.hpp>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> ECSScanner::scanClusters() const
{
    std::vector<AWSResource> result;
    // Every page is read and described: a listing that runs past one page drops no cluster.
    forEachPage(client, AWS::OperationRequest::rpc("ListClusters"), "nextToken",
        inputMember("nextToken"), [&](const AnswerNode &page) {
            const auto arns = texts(page["clusterArns"].items());
            // A page without ARNs stops here, because ECS takes a DescribeClusters that names no
            // cluster as a question about the default one.
            if (arns.empty())
                return;
            const auto described = callOnce(
                client, AWS::OperationRequest::rpc("DescribeClusters", {{"clusters", arns}}));
            for (const auto &item : described["clusters"].items()) {
                const auto arn = item["clusterArn"].string();
                const auto name = item["clusterName"].string();
                if (!arn || !name)
                    continue;
                AWSResource cluster;
                cluster.id = *arn;
                cluster.serviceType = AWSServiceType::ecsCluster;
                cluster.name = *name;
                putText(cluster, "status", item["status"]);
                putCount(cluster, "runningTasks", item["runningTasksCount"]);
                putCount(cluster, "activeServices", item["activeServicesCount"]);
                putCount(cluster, "registeredInstances", item["registeredContainerInstancesCount"]);
                result.push_back(std::move(cluster));
            }
        });
    return result;
}

std::vector<AWSResource> ECSScanner::scanServices(const std::string &clusterArn) const
{
    std::vector<AWSResource> result;
    // The cluster goes with both the listing and the description, since ECS assumes the default
    // cluster when none is given.
    forEachPage(client, AWS::OperationRequest::rpc("ListServices", {{"cluster", clusterArn}}),
        "nextToken", inputMember("nextToken"),
        [&](const AnswerNode &page) {
            const auto arns = texts(page["serviceArns"].items());
            if (arns.empty())
                return;
            // DescribeServices accepts at most ten services, and ListServices returns up to ten
            // per page unless asked for more. The listing above sets no page size, so one page
            // fits one call; with larger pages the ARNs would have to be split.
            const auto described = callOnce(client,
                AWS::OperationRequest::rpc(
                    "DescribeServices", {{"cluster", clusterArn}, {"services", arns}}));
            for (const auto &item : described["services"].items()) {
                const auto arn = item["serviceArn"].string();
                const auto name = item["serviceName"].string();
                if (!arn || !name)
                    continue;
                AWSResource service;
                service.id = *arn;
                service.serviceType = AWSServiceType::ecsService;
                service.name = *name;
                putText(service, "status", item["status"]);
                putCount(service, "desiredCount", item["desiredCount"]);
                putCount(service, "runningCount", item["runningCount"]);
                putText(service, "launchType", item["launchType"]);
                putText(service, "taskDefinition", item["taskDefinition"]);
                service.parentID = clusterArn;
                // A service is linked to its target groups by ARN, the same text that ELBScanner
                // uses as the id of a target group record.
                service.associatedIDs = texts(item["loadBalancers"].items(), "targetGroupArn");
                result.push_back(std::move(service));
            }
        },
        {.nonEmptyList = "serviceArns"});
    return result;
}
