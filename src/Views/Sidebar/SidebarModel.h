#pragma once

#include "Models/AWSServiceType.h"
#include "Models/ServiceCategory.h"
#include "ViewModels/InfrastructureViewModel.h"
#include "ViewModels/UpdateController.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// What the sidebar shows, worked out from the open project's service groups, the highlighted
// kind and the update state, without any widget.
namespace SidebarModel {

struct Row
{
    AWSServiceType serviceType;
    int count;
    bool selected;

    bool operator==(const Row &) const = default;
};

struct Section
{
    ServiceCategory category;
    std::vector<Row> rows;

    bool operator==(const Section &) const = default;
};

// One section per category that has resources, in category order, each with its kinds in the
// order of the service groups; a kind is listed under its own category wherever it is
// declared.
std::vector<Section> sections(const std::vector<InfrastructureViewModel::ServiceGroup> &groups,
    std::optional<AWSServiceType> highlighted);

// A click on a row: the highlighted kind clears, any other kind becomes highlighted.
std::optional<AWSServiceType> toggled(
    std::optional<AWSServiceType> highlighted, AWSServiceType clicked);

// The section header: the category's label in capitals.
QString sectionHeader(ServiceCategory category);
// "Filtered: " and the kind's label.
QString filterBannerText(AWSServiceType highlighted);
// The count in plain digits, without grouping separators.
QString countText(int count);
// The swatch colour of a kind's category.
QColor swatchColor(ServiceCategory category);

// The update button's text while an update has been found (offered, downloading or
// installing), or none when the button is not shown.
std::optional<QString> updateButtonTitle(const UpdateController::State &state);

} // namespace SidebarModel
