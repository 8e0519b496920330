#include "Models/ResourceProperties.h"

namespace ResourceProperties {

bool isPublicSubnet(const AWSResource &subnet)
{
    const auto it = subnet.properties.find(mapPublicIpOnLaunch);
    return it != subnet.properties.end() && it->second == "true";
}

} // namespace ResourceProperties
