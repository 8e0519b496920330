/*
 * Pages through DescribeDBInstances and maps each instance to a record, with its VPC as parent and
 * its security groups as associated ids. An instance without an identifier is skipped; any other
 * absent member merely leaves its property or link out.
 */
#include "Services/Scanners/RDSScanner.h"

#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> RDSScanner::scanDBInstances() const
{
    return scanPages(client, AWS::OperationRequest::rpc("DescribeDBInstances"), "Marker",
        inputMember("Marker"), "DBInstances", [](const AnswerNode &item, auto &result) {
            const auto identifier = item["DBInstanceIdentifier"].string();
            if (!identifier)
                return;
            AWSResource database;
            // DbiResourceId is preferred because it stays the same when an instance is renamed,
            // while the identifier does not. The fallback for an instance "orders" is
            // "rds-orders".
            database.id = item["DbiResourceId"].string().value_or("rds-" + *identifier);
            database.serviceType = AWSServiceType::rds;
            database.name = *identifier;
            putText(database, ResourceProperties::engine, item["Engine"]);
            putText(database, "engineVersion", item["EngineVersion"]);
            putText(database, ResourceProperties::instanceClass, item["DBInstanceClass"]);
            putText(database, "status", item["DBInstanceStatus"]);
            putBoolean(database, ResourceProperties::multiAZ, item["MultiAZ"]);
            putText(database, "storageType", item["StorageType"]);
            // No unit is added to the text here, since the property key already states gigabytes.
            putInteger(database, ResourceProperties::allocatedStorageGB, item["AllocatedStorage"]);
            // An instance still being created may have no endpoint yet; address and port are then
            // left out.
            putText(database, "endpoint", item["Endpoint"]["Address"]);
            putInteger(database, "port", item["Endpoint"]["Port"]);
            putText(database, ResourceProperties::availabilityZone, item["AvailabilityZone"]);
            // Read by the inventory: without it every database would be reported unencrypted.
            putBoolean(database, ResourceProperties::storageEncrypted, item["StorageEncrypted"]);
            // The optional is assigned as it is, so an instance without a VPC id has no parent
            // rather than an empty one.
            database.parentID = item["DBSubnetGroup"]["VpcId"].string();
            // The list holds objects, not plain texts, so the member name picks the group id out
            // of each entry.
            database.associatedIDs = texts(item["VpcSecurityGroups"].items(), "VpcSecurityGroupId");
            result.push_back(std::move(database));
        });
}
