/*
 * Pages through the hosted zone listing and turns each zone that has both an id and a name into a
 * record.
 */
#include "Services/Scanners/Route53Scanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

#include "Models/PropertyText.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> Route53Scanner::scanHostedZones() const
{
    // The token is read from NextMarker but sent back as the lower-case query parameter "marker",
    // and IsTruncated must agree that more zones follow.
    return scanPages(client,
        AWS::OperationRequest::rest("ListHostedZones", "GET", "/2013-04-01/hostedzone"),
        "NextMarker", queryParameter("marker"), "HostedZones",
        [](const AnswerNode &item, auto &result) {
            const auto id = item["Id"].string();
            const auto name = item["Name"].string();
            if (!id || !name)
                return;
            AWSResource zone;
            // The id is stored exactly as answered, with no prefix added or cut.
            zone.id = *id;
            zone.serviceType = AWSServiceType::route53HostedZone;
            zone.name = *name;
            zone.properties["name"] = *name;
            putInteger(zone, "recordCount", item["ResourceRecordSetCount"]);
            // Without a Config node neither privateZone nor comment is written. With one, an
            // absent PrivateZone member is recorded as false.
            if (const AnswerNode config = item["Config"]) {
                // A zone's configuration always says whether the zone is private.
                zone.properties["privateZone"]
                    = PropertyText::boolean(config["PrivateZone"].boolean().value_or(false));
                putText(zone, "comment", config["Comment"]);
            }
            result.push_back(std::move(zone));
        },
        {.moreFlag = "IsTruncated"});
}
