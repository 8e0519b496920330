#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// The DynamoDB tables, each described on its own.
struct DynamoDBScanner
{
    ScanClient client;

    ScanOutput scanTables() const;
};
