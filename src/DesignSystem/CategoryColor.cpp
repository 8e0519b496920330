/*
 * Maps each service category to one of the colour tokens; related categories share a token, so a
 * colour alone does not identify a category.
 */
#include "DesignSystem/CategoryColor.h"

#include "DesignSystem/Color.h"

QColor categoryColor(ServiceCategory category)
{
    switch (category) {
    case ServiceCategory::networking:
    case ServiceCategory::loadBalancing:
    case ServiceCategory::contentDelivery:
        return Color::dsNet;
    case ServiceCategory::compute:
    case ServiceCategory::containers:
        return Color::dsCompute;
    case ServiceCategory::storageAndDatabase:
    case ServiceCategory::caching:
        return Color::dsStorage;
    case ServiceCategory::analytics:
        return Color::dsAnalytics;
    case ServiceCategory::integration:
        return Color::dsIntegration;
    case ServiceCategory::security:
    case ServiceCategory::management:
        return Color::dsSecurity;
    }
    // Reached only by a value without a case above. With no default label, compilers can warn when
    // a new category lacks a case.
    return Color::dsNet;
}
