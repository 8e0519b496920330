/*
 * Keeps the facts about each region in one compile-time table and answers lookups from it. A
 * region's enum value is the index of its row, so going from region to text is a direct array
 * access, while going from text to region scans the rows. Opt-in status takes a longer path: the
 * codes of the flagged rows are copied once into a set, and the question is answered from that
 * set.
 */
#include "Models/AWSRegion.h"

#include "Models/EnumTable.h"

namespace {

using enum AWSRegion;

struct Row
{
    AWSRegion value;
    std::string_view rawValue;
    std::string_view displayName;
    bool optIn;
};

// clang-format off
constexpr std::array rows{
    Row{usEast1, "us-east-1", "US East (N. Virginia)", false},
    Row{usEast2, "us-east-2", "US East (Ohio)", false},
    Row{usWest1, "us-west-1", "US West (N. California)", false},
    Row{usWest2, "us-west-2", "US West (Oregon)", false},
    Row{caCentral1, "ca-central-1", "Canada (Central)", false},
    Row{caWest1, "ca-west-1", "Canada West (Calgary)", true},
    Row{mxCentral1, "mx-central-1", "Mexico (Central)", true},
    Row{saEast1, "sa-east-1", "South America (São Paulo)", false},
    Row{euWest1, "eu-west-1", "Europe (Ireland)", false},
    Row{euWest2, "eu-west-2", "Europe (London)", false},
    Row{euWest3, "eu-west-3", "Europe (Paris)", false},
    Row{euCentral1, "eu-central-1", "Europe (Frankfurt)", false},
    Row{euCentral2, "eu-central-2", "Europe (Zurich)", true},
    Row{euSouth1, "eu-south-1", "Europe (Milan)", true},
    Row{euSouth2, "eu-south-2", "Europe (Spain)", true},
    Row{euNorth1, "eu-north-1", "Europe (Stockholm)", false},
    Row{afSouth1, "af-south-1", "Africa (Cape Town)", true},
    Row{meSouth1, "me-south-1", "Middle East (Bahrain)", true},
    Row{meCentral1, "me-central-1", "Middle East (UAE)", true},
    Row{ilCentral1, "il-central-1", "Israel (Tel Aviv)", true},
    Row{apSouth1, "ap-south-1", "Asia Pacific (Mumbai)", false},
    Row{apSouth2, "ap-south-2", "Asia Pacific (Hyderabad)", true},
    Row{apEast1, "ap-east-1", "Asia Pacific (Hong Kong)", true},
    Row{apEast2, "ap-east-2", "Asia Pacific (Taipei)", true},
    Row{apNortheast1, "ap-northeast-1", "Asia Pacific (Tokyo)", false},
    Row{apNortheast2, "ap-northeast-2", "Asia Pacific (Seoul)", false},
    Row{apNortheast3, "ap-northeast-3", "Asia Pacific (Osaka)", false},
    Row{apSoutheast1, "ap-southeast-1", "Asia Pacific (Singapore)", false},
    Row{apSoutheast2, "ap-southeast-2", "Asia Pacific (Sydney)", false},
    Row{apSoutheast3, "ap-southeast-3", "Asia Pacific (Jakarta)", true},
    Row{apSoutheast4, "ap-southeast-4", "Asia Pacific (Melbourne)", true},
    Row{apSoutheast5, "ap-southeast-5", "Asia Pacific (Malaysia)", true},
    Row{apSoutheast6, "ap-southeast-6", "Asia Pacific (New Zealand)", true},
    Row{apSoutheast7, "ap-southeast-7", "Asia Pacific (Thailand)", true},
};
// clang-format on
static_assert(rows.size() == 34);
// Lookups index by enum value, so a row out of place would give another region's texts: euWest1 is
// 8 and must be rows[8]. Reordering the enum means reordering the table.
static_assert(EnumTable::rowsInDeclarationOrder(rows));

// Needs static storage, because allCases hands out a span over it rather than a copy.
constexpr auto cases = EnumTable::casesOf(rows);

} // namespace

std::string_view rawValue(AWSRegion region)
{
    // The index is not checked, so the value must be a declared enumerator.
    return rows[static_cast<std::size_t>(region)].rawValue;
}

std::string_view displayName(AWSRegion region)
{
    return rows[static_cast<std::size_t>(region)].displayName;
}

bool isOptIn(AWSRegion region)
{
    // The set is keyed by std::string, so the view is copied into a temporary for the search.
    return AWSRegions::optInRegions().contains(std::string(rawValue(region)));
}

namespace AWSRegions {

const std::unordered_set<std::string> &optInRegions()
{
    // Built on first use; a function-local static is safe under concurrent first use.
    static const std::unordered_set<std::string> codes = [] {
        std::unordered_set<std::string> set;
        for (const Row &row : rows) {
            if (row.optIn)
                set.emplace(row.rawValue);
        }
        return set;
    }();
    // The reference stays valid after the call because the set is static.
    return codes;
}

} // namespace AWSRegions

// Case matters: "us-east-1" gives usEast1, while "US-EAST-1" matches no row and gives an empty
// optional.
template<> std::optional<AWSRegion> fromRawValue<AWSRegion>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const AWSRegion> allCases<AWSRegion>()
{
    return cases;
}
