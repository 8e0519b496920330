/*
 * Picks the map's colours for a kind of service. On screen the kind's category decides, and
 * several categories share one colour; on the printed page the kind's system colour picks its
 * light-background form. Text on the page is translucent black, so it takes on a little of
 * whatever lies beneath.
 */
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
    // A category that no case names gets the networking colour. With no default label, compilers
    // can still warn when an enumerator is added without a case.
    return networking;
}

QColor MapPalette::Page::labelColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.85f);
}

QColor MapPalette::Page::secondaryLabelColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.5f);
}

QColor MapPalette::Page::tint(SystemColor color)
{
    switch (color) {
    case SystemColor::blue:
        return blue;
    case SystemColor::orange:
        return orange;
    case SystemColor::purple:
        return purple;
    case SystemColor::red:
        return red;
    case SystemColor::pink:
        return pink;
    case SystemColor::green:
        return green;
    case SystemColor::cyan:
        return cyan;
    case SystemColor::mint:
        return mint;
    case SystemColor::indigo:
        return indigo;
    }
    // Blue stands in for a system colour without a case above.
    return blue;
}
