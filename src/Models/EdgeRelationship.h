#pragma once

#include "Models/EnumText.h"

#include <string_view>

// What an edge means; its string value is the case name.
enum class EdgeRelationship {
    contains, // containing resource to contained resource
    routes, // route table to internet or NAT gateway
    secures, // made by nothing, accepted when read
    balances, // load balancer to target group
    associates, // resource to each resource named in its associated ids
};

std::string_view rawValue(EdgeRelationship relationship);

template<> std::optional<EdgeRelationship> fromRawValue<EdgeRelationship>(std::string_view text);
template<> std::span<const EdgeRelationship> allCases<EdgeRelationship>();
