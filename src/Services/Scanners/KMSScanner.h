#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <vector>

// KMS keys that the customer manages, each described on its own; a key whose description
// fails is left out.
struct KMSScanner
{
    ScanClient client;

    ScanOutput scanKeys() const;
};
