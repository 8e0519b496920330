/*
 * Stateless functions that turn the service groups, the highlight and the update state into values
 * ready to show. SidebarView builds its list from sections and sends row clicks through toggled,
 * while SidebarRow asks for the count text and swatch colour as it paints. The highlight is kept
 * by the caller and passed in on each call.
 */
#include "Views/Sidebar/SidebarModel.h"

#include "DesignSystem/CategoryColor.h"
#include "DesignSystem/ToQString.h"

namespace SidebarModel {

std::vector<Section> sections(const std::vector<InfrastructureViewModel::ServiceGroup> &groups,
    std::optional<AWSServiceType> highlighted)
{
    std::vector<Section> result;
    // The outer loop sets the section order and the inner one keeps the order of the groups, so
    // kinds of one category come together even when groups of other categories lie between them.
    for (const ServiceCategory sectionCategory : allCases<ServiceCategory>()) {
        Section section {sectionCategory, {}};
        for (const auto &group : groups) {
            if (category(group.serviceType) == sectionCategory)
                section.rows.push_back(
                    {group.serviceType, group.count, highlighted == group.serviceType});
        }
        if (!section.rows.empty())
            result.push_back(std::move(section));
    }
    return result;
}

std::optional<AWSServiceType> toggled(
    std::optional<AWSServiceType> highlighted, AWSServiceType clicked)
{
    // An empty highlight never equals a kind, so a click with nothing highlighted falls through
    // and selects the kind.
    if (highlighted == clicked)
        return std::nullopt;
    return clicked;
}

QString sectionHeader(ServiceCategory category)
{
    return toQString(rawValue(category)).toUpper();
}

QString filterBannerText(AWSServiceType highlighted)
{
    return QStringLiteral("Filtered: ") + toQString(rawValue(highlighted));
}

QString countText(int count)
{
    return QString::number(count);
}

QColor swatchColor(ServiceCategory category)
{
    return categoryColor(category);
}

std::optional<QString> updateButtonTitle(const UpdateController::State &state)
{
    switch (state.kind()) {
    case UpdateController::State::Kind::available:
    case UpdateController::State::Kind::downloading:
    case UpdateController::State::Kind::installing:
        // The release is dereferenced in these three states alone; the others leave the switch and
        // give no title.
        return QStringLiteral("Update available \u00b7 ") + toQString(state.release()->version);
    case UpdateController::State::Kind::idle:
    case UpdateController::State::Kind::checking:
    case UpdateController::State::Kind::upToDate:
    case UpdateController::State::Kind::failed:
        break;
    }
    return std::nullopt;
}

} // namespace SidebarModel
