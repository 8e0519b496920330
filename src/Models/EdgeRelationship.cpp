/*
 * Maps edge relationships to their stored names and back through one table indexed by enum value.
 */
#include "Models/EdgeRelationship.h"

#include "Models/EnumTable.h"

namespace {

struct Row
{
    EdgeRelationship value;
    std::string_view rawValue;
};

constexpr std::array rows {
    Row {EdgeRelationship::contains, "contains"},
    Row {EdgeRelationship::routes, "routes"},
    Row {EdgeRelationship::secures, "secures"},
    Row {EdgeRelationship::balances, "balances"},
    Row {EdgeRelationship::associates, "associates"},
};
// Keeps the index in rawValue right: balances is 3 and must be rows[3].
static_assert(EnumTable::rowsInDeclarationOrder(rows));

constexpr auto cases = EnumTable::casesOf(rows);

} // namespace

std::string_view rawValue(EdgeRelationship relationship)
{
    return rows[static_cast<std::size_t>(relationship)].rawValue;
}

// A name outside the table gives an empty optional, which the graph reader treats as corrupt
// input.
template<> std::optional<EdgeRelationship> fromRawValue<EdgeRelationship>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const EdgeRelationship> allCases<EdgeRelationship>()
{
    return cases;
}
