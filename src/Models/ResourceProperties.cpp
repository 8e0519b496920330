/*
 * Reads a record's text properties by key, keeping an absent key apart from an empty value.
 */
#include "Models/ResourceProperties.h"

namespace ResourceProperties {

const std::string *value(const AWSResource &resource, const char *key)
{
    const auto it = resource.properties.find(key);
    // Points into the record's own map, so it must not outlive that entry.
    return it == resource.properties.end() ? nullptr : &it->second;
}

std::string valueOr(const AWSResource &resource, const char *key, std::string_view fallback)
{
    const std::string *found = value(resource, key);
    // An empty value counts as found.
    return found != nullptr ? *found : std::string(fallback);
}

bool isPublicSubnet(const AWSResource &subnet)
{
    const auto it = subnet.properties.find(mapPublicIpOnLaunch);
    return it != subnet.properties.end() && it->second == "true";
}

} // namespace ResourceProperties
