/*
 * Parses an answer once and hands out light views into it. The factory functions put the parsed
 * document on the heap under shared ownership; operator[], list() and map() then step one level
 * down and return nodes holding the same document, a raw pointer to their place in it and the path
 * walked so far. The value readers end such a walk: they test m_json, then m_xml, and take neither
 * being set as absent. A value of the wrong type leaves through failType(), which puts the path
 * into the error.
 */
#include "AWS/AnswerNode.h"

#include "AWS/AWSError.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace AWS {

namespace {

// Cuts at the first colon, so "s3:Item" gives "Item". The result borrows the characters of the
// argument and is valid only as long as they are.
std::string_view localName(const char *qualified)
{
    std::string_view name(qualified);
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A JSON root has an empty path, so its members start without a dot: "a" below the root, then
// "a.b".
std::string memberPath(const std::string &parent, std::string_view name)
{
    if (parent.empty()) {
        return std::string(name);
    }
    return parent + "." + std::string(name);
}

[[noreturn]] void failMalformed(const std::string &detail)
{
    throw AWSError(
        AWSError::Kind::malformedResponse, "The answer from AWS could not be read: " + detail);
}

// JSON has no number literal for these three values, so they can only arrive there as text. The
// match is exact, including case.
std::optional<double> specialNumber(std::string_view text)
{
    if (text == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

} // namespace

AnswerNode::AnswerNode() = default;

// The callers set at most one of json and xml, and it must point into document. The shared pointer
// to void still destroys the document as its real type, so one field serves both formats.
AnswerNode::AnswerNode(std::shared_ptr<const void> document, const nlohmann::json *json,
    pugi::xml_node_struct *xml, std::string path)
    : m_document(std::move(document))
    , m_json(json)
    , m_xml(xml)
    , m_path(std::move(path))
{ }

AnswerNode AnswerNode::fromJSON(nlohmann::json value)
{
    auto document = std::make_shared<const nlohmann::json>(std::move(value));
    // Moving the shared pointer below hands over ownership only; the value stays where it is on
    // the heap, so root remains valid.
    const nlohmann::json *root = document.get();
    // A document that is just null becomes an absent node, as a null member does.
    if (root->is_null()) {
        return AnswerNode();
    }
    return AnswerNode(std::move(document), root, nullptr, {});
}

AnswerNode AnswerNode::fromJSONText(std::string_view text)
{
    // A blank body is not valid JSON and would fail the parse. Read as an empty object, it makes
    // each member absent instead.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return fromJSON(nlohmann::json::object());
    }
    // With exceptions turned off the parser returns a discarded value on bad input, which lets the
    // failure leave as an AWSError rather than as the library's own exception.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        failMalformed("the JSON is not valid.");
    }
    return fromJSON(std::move(value));
}

AnswerNode AnswerNode::fromXMLText(std::string_view text)
{
    // load_buffer works on its own copy, so the caller's text may go afterwards. The whitespace
    // option keeps blank text only where it is an element's sole content: <v> </v> reads as one
    // space, while the indentation between elements is dropped.
    auto document = std::make_shared<pugi::xml_document>();
    // No DOCTYPE processing beyond skipping it: pugixml never fetches or expands external
    // entities.
    const pugi::xml_parse_result result = document->load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        failMalformed(std::string("the XML is not valid (") + result.description() + ").");
    }
    pugi::xml_node root = document->document_element();
    if (!root) {
        failMalformed("the XML has no root element.");
    }
    // Unlike a JSON root, an XML root starts the path with its own name, so messages about its
    // members begin with that name.
    return AnswerNode(std::shared_ptr<const void>(document), nullptr, root.internal_object(),
        std::string(localName(root.name())));
}

std::string AnswerNode::name() const
{
    // An XML element knows its own name even when its path ends in an index. A JSON node has only
    // the path, so the second element of "a.b" gives "b[1]".
    if (m_xml != nullptr) {
        return std::string(localName(pugi::xml_node(m_xml).name()));
    }
    const size_t dot = m_path.find_last_of('.');
    return dot == std::string::npos ? m_path : m_path.substr(dot + 1);
}

AnswerNode AnswerNode::child(
    const nlohmann::json *json, pugi::xml_node_struct *xml, std::string path) const
{
    return AnswerNode(m_document, json, xml, std::move(path));
}

// Must be called on the node that was misread, since its path is what the message names. A JSON
// root has no path and is called "the answer".
void AnswerNode::failType(const char *expected) const
{
    failMalformed(
        (m_path.empty() ? std::string("the answer") : m_path) + " is not " + expected + ".");
}

// An absent node answers with another absent node, so lookups can be chained without checking each
// step. A present JSON value that is not an object throws, whereas an XML element holding only
// text has no child elements and gives absent.
AnswerNode AnswerNode::operator[](std::string_view wireName) const
{
    if (m_json != nullptr) {
        if (!m_json->is_object()) {
            failType("a structure");
        }
        const auto found = m_json->find(wireName);
        if (found == m_json->end() || found->is_null()) {
            return AnswerNode();
        }
        return child(&*found, nullptr, memberPath(m_path, wireName));
    }
    if (m_xml != nullptr) {
        for (pugi::xml_node node : pugi::xml_node(m_xml).children()) {
            // Text and comments are children too in pugixml, so the node type is tested as well as
            // the name.
            if (node.type() == pugi::node_element && localName(node.name()) == wireName) {
                return child(nullptr, node.internal_object(), memberPath(m_path, wireName));
            }
        }
    }
    return AnswerNode();
}

// Joins the element's direct text and CDATA pieces, so a<![CDATA[b]]>c gives "abc"; text inside
// child elements is left out. An element without text gives "", never nullopt, which is why the
// readers dereference the result unchecked.
std::optional<std::string> AnswerNode::xmlText() const
{
    std::string text;
    for (pugi::xml_node node : pugi::xml_node(m_xml).children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
        }
    }
    return text;
}

std::optional<std::string> AnswerNode::string() const
{
    if (m_json != nullptr) {
        if (!m_json->is_string()) {
            failType("a text");
        }
        return m_json->get<std::string>();
    }
    if (m_xml != nullptr) {
        return xmlText();
    }
    return std::nullopt;
}

std::optional<std::int64_t> AnswerNode::integer() const
{
    if (m_json != nullptr) {
        if (m_json->is_number_integer()) {
            // The library also counts unsigned values as integers. One above the signed maximum,
            // such as 9223372036854775808, would turn negative in the conversion below, so it is
            // refused.
            if (m_json->is_number_unsigned()
                && m_json->get<std::uint64_t>()
                    > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                failType("a 64-bit integer");
            }
            return m_json->get<std::int64_t>();
        }
        if (m_json->is_number_float()) {
            const double value = m_json->get<double>();
            // Whole numbers written as floats are accepted: 1e3 gives 1000, while 1.5 is refused.
            // The bound lies just under 2^63 (about 9.223e18), because casting a double outside
            // the 64-bit range is undefined.
            if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.2e18) {
                return static_cast<std::int64_t>(value);
            }
        }
        failType("an integer");
    }
    if (m_xml != nullptr) {
        const std::string text = *xmlText();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the end is compared too:
        // "12abc" parses 12 and is still refused. Leading spaces, a plus sign and values out of
        // range fail as well.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            failType("an integer");
        }
        return value;
    }
    return std::nullopt;
}

std::optional<double> AnswerNode::number() const
{
    if (m_json != nullptr) {
        if (m_json->is_number()) {
            return m_json->get<double>();
        }
        // Only the three special names are accepted as text; a quoted "1.5" is a type error.
        if (m_json->is_string()) {
            if (auto special = specialNumber(m_json->get_ref<const std::string &>())) {
                return special;
            }
        }
        failType("a number");
    }
    if (m_xml != nullptr) {
        const std::string text = *xmlText();
        if (auto special = specialNumber(text)) {
            return special;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be consumed, as in integer(), so "1.5x" is refused. from_chars
        // ignores the locale, so the decimal separator is always a point.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            failType("a number");
        }
        return value;
    }
    return std::nullopt;
}

std::optional<bool> AnswerNode::boolean() const
{
    if (m_json != nullptr) {
        if (!m_json->is_boolean()) {
            failType("a boolean");
        }
        return m_json->get<bool>();
    }
    if (m_xml != nullptr) {
        const std::string text = *xmlText();
        // Only these two lower-case spellings count; "True" or "1" throws.
        if (text == "true") {
            return true;
        }
        if (text == "false") {
            return false;
        }
        failType("a boolean");
    }
    return std::nullopt;
}

// A JSON number is taken as seconds since the epoch; JSON text and XML content go through
// parseTimestamp(). Text that yields no time throws, because nullopt is kept for an absent node.
std::optional<Timestamp> AnswerNode::timestamp() const
{
    if (m_json != nullptr) {
        if (m_json->is_number()) {
            return timestampFromEpochSeconds(m_json->get<double>());
        }
        if (m_json->is_string()) {
            if (auto time = parseTimestamp(m_json->get_ref<const std::string &>())) {
                return time;
            }
        }
        failType("a time");
    }
    if (m_xml != nullptr) {
        if (auto time = parseTimestamp(*xmlText())) {
            return time;
        }
        failType("a time");
    }
    return std::nullopt;
}

std::optional<std::vector<AnswerNode>> AnswerNode::list() const
{
    std::vector<AnswerNode> nodes;
    if (m_json != nullptr) {
        if (!m_json->is_array()) {
            failType("a list");
        }
        for (size_t i = 0; i < m_json->size(); ++i) {
            const nlohmann::json &element = (*m_json)[i];
            const std::string path = m_path + "[" + std::to_string(i) + "]";
            // A null element keeps its place as an absent node, so positions and the list's length
            // match the answer.
            nodes.push_back(element.is_null() ? AnswerNode() : child(&element, nullptr, path));
        }
        return nodes;
    }
    if (m_xml != nullptr) {
        size_t index = 0;
        for (pugi::xml_node node : pugi::xml_node(m_xml).children()) {
            // Only elements are counted, so text or comments between them do not shift the
            // indexes. An element without child elements gives an empty list, not nullopt.
            if (node.type() == pugi::node_element) {
                nodes.push_back(child(
                    nullptr, node.internal_object(), m_path + "[" + std::to_string(index++) + "]"));
            }
        }
        return nodes;
    }
    return std::nullopt;
}

// Drops the difference between an absent and an empty list, for callers that only loop. A present
// JSON value that is not an array still throws.
std::vector<AnswerNode> AnswerNode::items() const
{
    auto nodes = list();
    return nodes ? std::move(*nodes) : std::vector<AnswerNode>();
}

std::vector<AnswerNode> AnswerNode::flattenedList(std::string_view wireName) const
{
    // An absent node takes this branch too and ends up with an empty list.
    if (m_xml == nullptr) {
        return (*this)[wireName].items();
    }
    std::vector<AnswerNode> nodes;
    const std::string base = memberPath(m_path, wireName);
    for (pugi::xml_node node : pugi::xml_node(m_xml).children()) {
        if (node.type() == pugi::node_element && localName(node.name()) == wireName) {
            // The size before the insertion is the new index: in <R><Item/><Other/><Item/></R> the
            // two matches get the paths R.Item[0] and R.Item[1].
            nodes.push_back(child(
                nullptr, node.internal_object(), base + "[" + std::to_string(nodes.size()) + "]"));
        }
    }
    return nodes;
}

std::optional<AnswerNode::Entries> AnswerNode::map(
    std::string_view keyName, std::string_view valueName) const
{
    Entries entries;
    if (m_json != nullptr) {
        if (!m_json->is_object()) {
            failType("a map");
        }
        for (auto it = m_json->begin(); it != m_json->end(); ++it) {
            const std::string path = memberPath(m_path, it.key());
            // A null value keeps its key and is paired with an absent node. The entries come
            // sorted by key, the order in which the library's default object stores them.
            entries.emplace_back(
                it.key(), it->is_null() ? AnswerNode() : child(&*it, nullptr, path));
        }
        return entries;
    }
    if (m_xml != nullptr) {
        // Each child element counts as an entry, whatever its name. A missing key element throws,
        // an empty one gives the key "", and a missing value element gives an absent node.
        // Repeated keys are all kept, in document order.
        for (const AnswerNode &entry : items()) {
            const auto key = entry[keyName].string();
            if (!key) {
                entry.failType("a map entry with a key");
            }
            entries.emplace_back(*key, entry[valueName]);
        }
        return entries;
    }
    return std::nullopt;
}

AnswerNode::Entries AnswerNode::flattenedMap(
    std::string_view wireName, std::string_view keyName, std::string_view valueName) const
{
    if (m_xml == nullptr) {
        // The key and value names have no effect on JSON, where the object's own member names are
        // the keys.
        auto entries = (*this)[wireName].map(keyName, valueName);
        return entries ? std::move(*entries) : Entries();
    }
    Entries entries;
    for (const AnswerNode &entry : flattenedList(wireName)) {
        const auto key = entry[keyName].string();
        if (!key) {
            entry.failType("a map entry with a key");
        }
        entries.emplace_back(*key, entry[valueName]);
    }
    return entries;
}

// Skips null members to agree with operator[], so a name listed here finds a present node. A JSON
// value that is not an object gives no names instead of throwing.
std::vector<std::string> AnswerNode::memberNames() const
{
    std::vector<std::string> names;
    if (m_json != nullptr && m_json->is_object()) {
        for (auto it = m_json->begin(); it != m_json->end(); ++it) {
            if (!it->is_null()) {
                names.push_back(it.key());
            }
        }
    } else if (m_xml != nullptr) {
        for (pugi::xml_node node : pugi::xml_node(m_xml).children()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            std::string name(localName(node.name()));
            // Repeated elements, as in a flattened list, would otherwise be listed once per
            // occurrence.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

} // namespace AWS
