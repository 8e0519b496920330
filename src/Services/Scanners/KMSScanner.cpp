/*
 * Lists the account's key ids page by page and describes each key with a request of its own,
 * because the listing lacks the details a record needs. Failed descriptions are tallied in one
 * ItemDescriptions object for the whole scan, and its finish call attaches the tally to the
 * records.
 */
#include "Services/Scanners/KMSScanner.h"

#include "AWS/ServiceClient.h"
#include "Models/ResourceProperties.h"
#include "Services/Scanners/ScannerSupport.h"

#include <optional>

using AWS::AnswerNode;
using namespace ScannerSupport;

namespace {

std::optional<AWSResource> describedKey(
    const ScanClient &client, ItemDescriptions &descriptions, const std::string &keyId)
{
    // A failed request comes back as an absent node and is already counted by then. A key dropped
    // for its manager counts as asked but not as failed.
    const AnswerNode metadata = descriptions.describe(
        client, AWS::OperationRequest::rpc("DescribeKey", {{"KeyId", keyId}}), "KeyMetadata");
    // Keys that AWS manages for its own services are not the account's to look after.
    if (!metadata || metadata["KeyManager"].string() == "AWS")
        return std::nullopt;

    const auto description = metadata["Description"].string();
    AWSResource key;
    key.id = metadata["Arn"].string().value_or("kms-" + keyId);
    key.serviceType = AWSServiceType::kms;
    // An empty description counts as none, so the record is named after the key id instead of
    // being blank.
    key.name = description && !description->empty() ? *description : keyId;
    putText(key, "keyState", metadata["KeyState"]);
    putText(key, "keyUsage", metadata["KeyUsage"]);
    putText(key, ResourceProperties::description, metadata["Description"]);
    putDate(key, "creationDate", metadata["CreationDate"]);
    return key;
}

} // namespace

ScanOutput KMSScanner::scanKeys() const
{
    ItemDescriptions descriptions("keys");
    // The two names differ on purpose: KMS returns the token as NextMarker and expects it back as
    // Marker.
    auto keys = scanPages(client, AWS::OperationRequest::rpc("ListKeys"), "NextMarker",
        inputMember("Marker"), "Keys",
        [&](const AnswerNode &item, auto &result) {
            if (const auto keyId = item["KeyId"].string()) {
                if (auto key = describedKey(client, descriptions, *keyId))
                    result.push_back(std::move(*key));
            }
        },
        {.moreFlag = "Truncated"});
    return descriptions.finish(std::move(keys));
}
