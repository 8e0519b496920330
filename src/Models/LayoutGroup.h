#pragma once

#include "Models/AWSServiceType.h"

#include <QRectF>

#include <string>

// The frame around the boxes of one kind of resource that lies outside every VPC.
struct LayoutGroup
{
    AWSServiceType serviceType = AWSServiceType::s3;
    int count = 0;
    QRectF rect;

    // "group-" followed by the kind's label, blanks kept.
    std::string id() const { return "group-" + std::string(rawValue(serviceType)); }

    bool operator==(const LayoutGroup &) const = default;
};
