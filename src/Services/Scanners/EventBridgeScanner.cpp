/*
 * Reads event buses and, for one bus at a time, its rules, both paged by NextToken in request and
 * answer. Each converter needs a name and builds an id from it when there is no ARN. The two scans
 * share no data: the caller chooses the bus for scanRules, and that text becomes the parent of
 * each rule found.
 */
#include "Services/Scanners/EventBridgeScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> EventBridgeScanner::scanEventBuses() const
{
    // Every page is read: an account can hold more buses than one answer carries.
    return scanPages(client, AWS::OperationRequest::rpc("ListEventBuses"), "NextToken",
        inputMember("NextToken"), "EventBuses", [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            const auto arn = item["Arn"].string();
            AWSResource bus;
            // A bus named orders without an ARN gets the id eventbus-orders.
            bus.id = arn.value_or("eventbus-" + *name);
            bus.serviceType = AWSServiceType::eventBridgeBus;
            bus.name = *name;
            putText(bus, "arn", item["Arn"]);
            result.push_back(std::move(bus));
        });
}

std::vector<AWSResource> EventBridgeScanner::scanRules(const std::string &eventBusName) const
{
    return scanPages(client,
        AWS::OperationRequest::rpc("ListRules", {{"EventBusName", eventBusName}}), "NextToken",
        inputMember("NextToken"), "Rules", [&eventBusName](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource rule;
            rule.id = item["Arn"].string().value_or("eventrule-" + *name);
            rule.serviceType = AWSServiceType::eventBridgeRule;
            rule.name = *name;
            putText(rule, ResourceProperties::state, item["State"]);
            putText(rule, ResourceProperties::description, item["Description"]);
            putText(rule, "scheduleExpression", item["ScheduleExpression"]);
            rule.properties["eventBus"] = eventBusName;
            // The argument is stored unchanged. ListRules accepts a bus name or an ARN, so the
            // form the caller passes is the form the link takes, while a bus record's id is its
            // ARN when it has one.
            rule.parentID = eventBusName;
            result.push_back(std::move(rule));
        });
}
