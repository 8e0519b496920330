/*
 * Pages through ListSecrets and turns each named secret into a resource for the map. scanPages
 * sends the request again with the NextToken of the answer before it, and the lambda converts one
 * entry of SecretList at a time.
 */
#include "Services/Scanners/SecretsManagerScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> SecretsManagerScanner::scanSecrets() const
{
    // Secrets scheduled for deletion are on their way out and are left off the map.
    return scanPages(client,
        AWS::OperationRequest::rpc("ListSecrets", {{"IncludePlannedDeletion", false}}), "NextToken",
        inputMember("NextToken"), "SecretList", [](const AnswerNode &item, auto &result) {
            const auto name = item["Name"].string();
            if (!name)
                return;
            AWSResource secret;
            // A secret listed without an ARN gets an id made from its name: one called db becomes
            // secret-db.
            secret.id = item["ARN"].string().value_or("secret-" + *name);
            secret.serviceType = AWSServiceType::secretsManager;
            secret.name = *name;
            putText(secret, ResourceProperties::description, item["Description"]);
            putBoolean(secret, "rotationEnabled", item["RotationEnabled"]);
            putDate(secret, "lastRotatedDate", item["LastRotatedDate"]);
            putDate(secret, "lastAccessedDate", item["LastAccessedDate"]);
            result.push_back(std::move(secret));
        });
}
