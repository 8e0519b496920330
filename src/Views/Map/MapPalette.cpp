#include "Views/Map/MapPalette.h"

#include "Models/ServiceCategory.h"

QColor MapPalette::colorForCategory(AWSServiceType type)
{
    switch (category(type)) {
    case ServiceCategory::networking:
    case ServiceCategory::loadBalancing:
    case ServiceCategory::contentDelivery:
        return networking;
    case ServiceCategory::compute:
    case ServiceCategory::containers:
        return compute;
    case ServiceCategory::storageAndDatabase:
    case ServiceCategory::caching:
        return storage;
    case ServiceCategory::analytics:
        return analytics;
    case ServiceCategory::integration:
        return integration;
    case ServiceCategory::security:
    case ServiceCategory::management:
        return security;
    }
    return networking;
}
