#pragma once

#include "Models/EnumText.h"

#include <string_view>

// The groups the resource kinds fall into, in sidebar order.
enum class ServiceCategory {
    networking,
    compute,
    storageAndDatabase,
    loadBalancing,
    analytics,
    integration,
    containers,
    contentDelivery,
    caching,
    security,
    management,
};

// The label; also the category's identity.
std::string_view rawValue(ServiceCategory category);

template<> std::optional<ServiceCategory> fromRawValue<ServiceCategory>(std::string_view text);
template<> std::span<const ServiceCategory> allCases<ServiceCategory>();
