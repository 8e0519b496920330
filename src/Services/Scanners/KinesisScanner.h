/*
 * Declares the scan that turns the stream listing into inventory records.
 */
#pragma once

#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <string>
#include <vector>

// Kinesis data streams.
struct KinesisScanner
{
    ScanClient client;

    std::vector<AWSResource> scanStreams() const;
};
