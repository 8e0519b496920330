#include "Services/Scanners/CloudWatchScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> CloudWatchScanner::scanAlarms() const
{
    // Composite alarms, which an answer may also carry, are not read.
    return scanPages(client, AWS::OperationRequest::rpc("DescribeAlarms"), "NextToken",
        inputMember("NextToken"), "MetricAlarms", [](const AnswerNode &item, auto &result) {
            const auto name = item["AlarmName"].string();
            if (!name)
                return;
            AWSResource alarm;
            alarm.id = item["AlarmArn"].string().value_or("cw-alarm-" + *name);
            alarm.serviceType = AWSServiceType::cloudWatchAlarm;
            alarm.name = *name;
            putText(alarm, "stateValue", item["StateValue"]);
            putText(alarm, "metricName", item["MetricName"]);
            putText(alarm, "namespace", item["Namespace"]);
            putNumber(alarm, "threshold", item["Threshold"]);
            putText(alarm, "comparisonOperator", item["ComparisonOperator"]);
            result.push_back(std::move(alarm));
        });
}
