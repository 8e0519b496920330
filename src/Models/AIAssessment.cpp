/*
 * Converts an assessment to and from JSON. Reading goes from fromJSON() through the decode
 * helpers, each of which wraps its object in Members to look up converted names and check types;
 * the first mismatch throws Malformed, which fromJSON() turns into an empty result. Writing builds
 * the tree with the encode helper and prints it. Severity texts for both directions come from one
 * table.
 */
#include "Models/AIAssessment.h"

#include "Models/EnumTable.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <limits>
#include <map>

using nlohmann::json;
using nlohmann::ordered_json;
using Severity = AIAssessment::Finding::Severity;

namespace {

struct SeverityRow
{
    Severity value;
    std::string_view rawValue;
};

constexpr std::array severityRows {
    SeverityRow {Severity::critical, "critical"},
    SeverityRow {Severity::warning, "warning"},
    SeverityRow {Severity::info, "info"},
};
// rawValue() uses the enumerator as an index into this table, so a row out of order would give a
// severity the wrong text.
static_assert(EnumTable::rowsInDeclarationOrder(severityRows));

constexpr auto severityCases = EnumTable::casesOf(severityRows);

// Any violation of the expected shape unwinds the whole decode.
struct Malformed
{ };

// An object's members by converted name. When two spellings convert to the same name the
// first in document order counts.
class Members
{
public:
    // Stores pointers into `value` rather than copies, so the parsed document must outlive this
    // object. try_emplace leaves an existing entry alone, and ordered_json iterates in document
    // order, so the earlier of "executive_summary" and "executiveSummary" is kept.
    explicit Members(const ordered_json &value)
    {
        if (!value.is_object())
            throw Malformed {};
        for (auto it = value.begin(); it != value.end(); ++it)
            m_members.try_emplace(AIAssessment::convertFromSnakeCase(it.key()), &it.value());
    }

    // A null member is treated like a missing one, so callers get a reference to a real value or
    // an exception.
    const ordered_json &required(const std::string &name) const
    {
        const auto found = m_members.find(name);
        if (found == m_members.end() || found->second->is_null())
            throw Malformed {};
        return *found->second;
    }

    std::string text(const std::string &name) const { return asText(required(name)); }

    static std::string asText(const ordered_json &value)
    {
        if (!value.is_string())
            throw Malformed {};
        return value.get<std::string>();
    }

    const ordered_json &array(const std::string &name) const
    {
        const ordered_json &value = required(name);
        if (!value.is_array())
            throw Malformed {};
        return value;
    }

private:
    std::map<std::string, const ordered_json *> m_members;
};

// The parser stores non-negative integers as unsigned, so that case comes first and is checked
// against the signed maximum: 9223372036854775808 fails instead of wrapping to a negative number.
// Negative integers take the second path, and a number written as 1.0 is a float and fails.
std::int64_t integer(const ordered_json &value)
{
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw Malformed {};
        return std::int64_t(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer())
        throw Malformed {};
    return value.get<std::int64_t>();
}

AIAssessment::Finding decodeFinding(const ordered_json &value)
{
    const Members members(value);
    const auto severity = fromRawValue<Severity>(members.text("severity"));
    if (!severity)
        throw Malformed {};
    return {*severity, members.text("title"), members.text("description")};
}

AIAssessment::AssessmentSection decodeSection(const ordered_json &value)
{
    const Members members(value);
    AIAssessment::AssessmentSection section;
    for (const ordered_json &finding : members.array("findings"))
        section.findings.push_back(decodeFinding(finding));
    // Recommendations are plain strings without member names, so each element is checked directly;
    // one of another type fails the document.
    for (const ordered_json &recommendation : members.array("recommendations"))
        section.recommendations.push_back(Members::asText(recommendation));
    return section;
}

AIAssessment::PriorityAction decodeAction(const ordered_json &value)
{
    const Members members(value);
    return {integer(members.required("rank")), members.text("action"), members.text("impact")};
}

json encodeSection(const AIAssessment::AssessmentSection &section)
{
    // Starting from an explicit array makes an empty list print as [], not null, which fromJSON()
    // would reject.
    json findings = json::array();
    for (const AIAssessment::Finding &finding : section.findings) {
        findings.push_back({{"severity", std::string(rawValue(finding.severity))},
            {"title", finding.title}, {"description", finding.description}});
    }
    return {{"findings", std::move(findings)}, {"recommendations", section.recommendations}};
}

} // namespace

// There is no range check, so the value must be a declared enumerator.
std::string_view rawValue(Severity severity)
{
    return severityRows[static_cast<std::size_t>(severity)].rawValue;
}

template<> std::optional<Severity> fromRawValue<Severity>(std::string_view text)
{
    return EnumTable::find(severityRows, text);
}

template<> std::span<const Severity> allCases<Severity>()
{
    return severityCases;
}

// Sets outer underscores aside, joins the pieces between and puts the outer ones back:
// "_cost_optimization_" splits into "cost" and "optimization" and gives "_costOptimization_". An
// empty key or one of underscores alone comes back unchanged.
std::string AIAssessment::convertFromSnakeCase(std::string_view key)
{
    const std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos)
        return std::string(key);
    const std::size_t last = key.find_last_not_of('_');
    const std::string_view leading = key.substr(0, first);
    const std::string_view trailing = key.substr(last + 1);
    const QString core = QString::fromUtf8(key.data() + first, qsizetype(last + 1 - first));

    // Skipping empty parts makes a double underscore inside a name count as one: "a__b" gives
    // "aB".
    const QStringList pieces = core.split(u'_', Qt::SkipEmptyParts);
    // This early return is what lets camelCase names match: "executiveSummary" is a single piece,
    // and lowering it below would turn it into "executivesummary".
    if (pieces.size() == 1)
        return std::string(key);
    QString joined = pieces.front().toLower();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        // The first letter may be a surrogate pair.
        const qsizetype head = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        joined += piece.left(head).toUpper() + piece.mid(head).toLower();
    }
    return std::string(leading) + joined.toStdString() + std::string(trailing);
}

std::optional<AIAssessment> AIAssessment::fromJSON(std::string_view text)
{
    // With exceptions switched off, a syntax error gives a discarded value instead of a throw. The
    // document stays in scope for the whole decode because Members points into it.
    const ordered_json document = ordered_json::parse(text, nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    try {
        const Members members(document);
        AIAssessment assessment;
        assessment.executiveSummary = members.text("executiveSummary");
        assessment.security = decodeSection(members.required("security"));
        assessment.costOptimization = decodeSection(members.required("costOptimization"));
        assessment.reliability = decodeSection(members.required("reliability"));
        assessment.performance = decodeSection(members.required("performance"));
        for (const ordered_json &action : members.array("priorityActions"))
            assessment.priorityActions.push_back(decodeAction(action));
        return assessment;
    } catch (const Malformed &) {
        return std::nullopt;
    }
}

std::string AIAssessment::toJSON() const
{
    json actions = json::array();
    for (const PriorityAction &action : priorityActions)
        actions.push_back(
            {{"rank", action.rank}, {"action", action.action}, {"impact", action.impact}});
    // Plain json sorts its keys, so the text begins with "cost_optimization" whatever the order
    // written here. Reading does not depend on the order.
    const json document {
        {"executive_summary", executiveSummary},
        {"security", encodeSection(security)},
        {"cost_optimization", encodeSection(costOptimization)},
        {"reliability", encodeSection(reliability)},
        {"performance", encodeSection(performance)},
        {"priority_actions", std::move(actions)},
    };
    return document.dump();
}
