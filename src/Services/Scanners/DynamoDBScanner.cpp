/*
 * Lists table names page by page, describes each table with its own DescribeTable call, and
 * returns the collected records through the object that made those calls.
 */
#include "Services/Scanners/DynamoDBScanner.h"

#include "Services/Scanners/ScannerSupport.h"

#include <string>

using AWS::AnswerNode;
using namespace ScannerSupport;

ScanOutput DynamoDBScanner::scanTables() const
{
    std::vector<AWSResource> result;
    // One object spans all pages: each describe call goes through it, and finish is called on it
    // once, after the last page.
    ItemDescriptions descriptions("tables");
    // Answer and request name the token differently: LastEvaluatedTableName from one page goes out
    // as ExclusiveStartTableName for the next.
    forEachPage(client, AWS::OperationRequest::rpc("ListTables"), "LastEvaluatedTableName",
        inputMember("ExclusiveStartTableName"), [&](const AnswerNode &page) {
            for (const auto &name : texts(page["TableNames"].items())) {
                // One table that cannot be described (access to it denied) leaves the others
                // on the map.
                const AnswerNode table = descriptions.describe(client,
                    AWS::OperationRequest::rpc("DescribeTable", {{"TableName", name}}), "Table");
                if (!table)
                    continue;
                AWSResource record;
                // The name comes from the listing, so a description without an ARN still gives a
                // usable id: orders becomes dynamodb-orders.
                record.id = table["TableArn"].string().value_or("dynamodb-" + name);
                record.serviceType = AWSServiceType::dynamoDB;
                record.name = name;
                putText(record, "tableName", table["TableName"]);
                putText(record, "status", table["TableStatus"]);
                putInteger(record, "itemCount", table["ItemCount"]);
                putInteger(record, "tableSizeBytes", table["TableSizeBytes"]);
                putText(record, "billingMode", table["BillingModeSummary"]["BillingMode"]);
                result.push_back(std::move(record));
            }
        });
    return descriptions.finish(std::move(result));
}
