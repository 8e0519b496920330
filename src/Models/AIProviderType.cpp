/*
 * Converts providers to and from their texts through one compile-time table, which also supplies
 * the list of all cases.
 */
#include "Models/AIProviderType.h"

#include "Models/EnumTable.h"

namespace {

struct Row
{
    AIProviderType value;
    std::string_view rawValue;
};

constexpr std::array rows {
    Row {AIProviderType::openAIAPI, "OpenAI API"},
    Row {AIProviderType::claudeAPI, "Claude API"},
    Row {AIProviderType::deepSeekAPI, "DeepSeek API"},
};
// rawValue() indexes the rows by enumerator, so a new provider needs its row at the same position
// as in the enumeration.
static_assert(EnumTable::rowsInDeclarationOrder(rows));

constexpr auto cases = EnumTable::casesOf(rows);

} // namespace

std::string_view rawValue(AIProviderType provider)
{
    return rows[static_cast<std::size_t>(provider)].rawValue;
}

template<> std::optional<AIProviderType> fromRawValue<AIProviderType>(std::string_view text)
{
    return EnumTable::find(rows, text);
}

template<> std::span<const AIProviderType> allCases<AIProviderType>()
{
    return cases;
}
