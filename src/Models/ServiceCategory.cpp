/*
 * Converts categories to labels and back through one constant table, which also supplies the list
 * of all cases. A new category needs its row at the same position as in the enum.
 */
#include "Models/ServiceCategory.h"

#include "Models/EnumTable.h"

namespace {

struct Row
{
    ServiceCategory value;
    std::string_view rawValue;
};

constexpr std::array rows {
    Row {ServiceCategory::networking, "Networking"},
    Row {ServiceCategory::compute, "Compute"},
    Row {ServiceCategory::storageAndDatabase, "Storage & Database"},
    Row {ServiceCategory::loadBalancing, "Load Balancing"},
    Row {ServiceCategory::analytics, "Analytics"},
    Row {ServiceCategory::integration, "Integration"},
    Row {ServiceCategory::containers, "Containers"},
    Row {ServiceCategory::contentDelivery, "Content Delivery"},
    Row {ServiceCategory::caching, "Caching"},
    Row {ServiceCategory::security, "Security"},
    Row {ServiceCategory::management, "Management"},
};
// rawValue uses the enum's number as a row index, so a failed order check has to stop the build.
static_assert(EnumTable::rowsInDeclarationOrder(rows));

constexpr auto cases = EnumTable::casesOf(rows);

} // namespace

std::string_view rawValue(ServiceCategory category)
{
    // For example, storageAndDatabase has the value 2 and reads the third row.
    return rows[static_cast<std::size_t>(category)].rawValue;
}

template<> std::optional<ServiceCategory> fromRawValue<ServiceCategory>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const ServiceCategory> allCases<ServiceCategory>()
{
    // The span views a constant with static storage, so callers may keep it.
    return cases;
}
