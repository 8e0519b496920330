/*
 * Lists load balancers and target groups, two operations that page and identify their items alike.
 * describe runs either listing and arnRecord starts a record from the ARN; each converter then
 * adds its own properties and links. A target group points at its balancers by ARN, which is also
 * their record id, so the two scans can run in either order and still match up.
 */
#include "Services/Scanners/ELBScanner.h"

#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

// Both operations return the token as NextMarker but take it back as Marker, which is why one
// helper with fixed token names serves them.
std::vector<AWSResource> describe(const ScanClient &client, const char *operation,
    const char *itemList, const ItemConverter &convert)
{
    return scanPages(client, AWS::OperationRequest::rpc(operation), "NextMarker",
        inputMember("Marker"), itemList, convert);
}

// Named by `nameMember`, else by the ARN.
AWSResource arnRecord(const std::string &arn, AWSServiceType type, const AnswerNode &name)
{
    AWSResource resource;
    resource.id = arn;
    resource.serviceType = type;
    resource.name = name.string().value_or(arn);
    return resource;
}

} // namespace

std::vector<AWSResource> ELBScanner::scanLoadBalancers() const
{
    return describe(
        client, "DescribeLoadBalancers", "LoadBalancers", [](const AnswerNode &item, auto &result) {
            const auto arn = item["LoadBalancerArn"].string();
            // The ARN is the only identity used, with no fallback built from the name, so a
            // balancer without one is left out.
            if (!arn)
                return;
            AWSResource balancer = arnRecord(*arn, AWSServiceType::elb, item["LoadBalancerName"]);
            putText(balancer, ResourceProperties::type, item["Type"]);
            putText(balancer, ResourceProperties::scheme, item["Scheme"]);
            putText(balancer, "dnsName", item["DNSName"]);
            // The state is an object, and Code holds its short word, such as active.
            putText(balancer, ResourceProperties::state, item["State"]["Code"]);
            putDate(balancer, "createdTime", item["CreatedTime"]);
            putList(balancer, "availabilityZones",
                texts(item["AvailabilityZones"].items(), "ZoneName"));
            // The exports need a balancer's subnets: neither service makes one without them.
            putList(balancer, ResourceProperties::subnetIds,
                texts(item["AvailabilityZones"].items(), "SubnetId"));
            balancer.parentID = item["VpcId"].string();
            balancer.associatedIDs = texts(item["SecurityGroups"].items());
            result.push_back(std::move(balancer));
        });
}

std::vector<AWSResource> ELBScanner::scanTargetGroups() const
{
    return describe(
        client, "DescribeTargetGroups", "TargetGroups", [](const AnswerNode &item, auto &result) {
            const auto arn = item["TargetGroupArn"].string();
            if (!arn)
                return;
            AWSResource group
                = arnRecord(*arn, AWSServiceType::targetGroup, item["TargetGroupName"]);
            putText(group, "protocol", item["Protocol"]);
            putInteger(group, "port", item["Port"]);
            putText(group, "targetType", item["TargetType"]);
            putText(group, "healthCheckPath", item["HealthCheckPath"]);
            putText(group, "healthCheckProtocol", item["HealthCheckProtocol"]);
            // A target group for a Lambda function belongs to no VPC and so has no parent.
            group.parentID = item["VpcId"].string();
            group.associatedIDs = texts(item["LoadBalancerArns"].items());
            result.push_back(std::move(group));
        });
}
