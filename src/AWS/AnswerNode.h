#pragma once

#include "AWS/Timestamp.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace AWS {

// Read access to one member of a service's answer, by wire name, the same way for JSON
// and XML answers. A node is either absent (the member was not sent, or was JSON null) or
// present; a present empty text, list or map stays apart from an absent one.
//
//   for (const AnswerNode &reservation : answer["reservationSet"].items())
//       for (const AnswerNode &instance : reservation["instancesSet"].items())
//           std::optional<std::string> id = instance["instanceId"].string();
//
// Reading an absent node gives nullopt (or an empty list). Reading a present node as the
// wrong type (text where a list should be, "abc" as a number) throws AWSError with kind
// malformedResponse and the member's path; an answer is never silently read as empty.
// Nodes share ownership of their document and may outlive the response.
class AnswerNode
{
public:
    using Entries = std::vector<std::pair<std::string, AnswerNode>>;

    AnswerNode(); // absent

    // Throw AWSError (malformedResponse) when the text is not JSON / XML.
    // An empty JSON text reads as an empty object.
    static AnswerNode fromJSONText(std::string_view text);
    static AnswerNode fromJSON(nlohmann::json value);
    // The root element.
    static AnswerNode fromXMLText(std::string_view text);

    bool isPresent() const noexcept { return m_json != nullptr || m_xml != nullptr; }
    explicit operator bool() const noexcept { return isPresent(); }
    bool isXML() const noexcept { return m_xml != nullptr; }
    // Where the node sits in the answer ("reservationSet[0].instancesSet"), for messages.
    const std::string &path() const noexcept { return m_path; }
    // The element's name (XML) or the member name it was reached by.
    std::string name() const;

    // The member of that wire name; absent when missing, JSON null, or this node is absent.
    // For XML the first child element of that name (namespace prefixes ignored).
    AnswerNode operator[](std::string_view wireName) const;

    std::optional<std::string> string() const;
    std::optional<std::int64_t> integer() const;
    // Any number; also "NaN", "Infinity" and "-Infinity".
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<Timestamp> timestamp() const;

    // A JSON array, or an XML wrapper's child elements (<set><item/><item/></set>, whatever
    // the member element's name). nullopt when absent.
    std::optional<std::vector<AnswerNode>> list() const;
    // list(), or empty when absent.
    std::vector<AnswerNode> items() const;
    // XML: every child element named wireName (<Item/><Item/> without a wrapper).
    // JSON: (*this)[wireName].items().
    std::vector<AnswerNode> flattenedList(std::string_view wireName) const;

    // A JSON object's members in order, or an XML map's <entry><key/><value/></entry>
    // children read by the given key and value element names. nullopt when absent.
    std::optional<Entries> map(
        std::string_view keyName = "key", std::string_view valueName = "value") const;
    // XML: every child element named wireName, each holding a key and a value element.
    // JSON: (*this)[wireName].map().
    Entries flattenedMap(std::string_view wireName, std::string_view keyName = "key",
        std::string_view valueName = "value") const;

    // Names of the members present, in order, each once.
    std::vector<std::string> memberNames() const;

    // The JSON value behind the node (null for XML or absent nodes), for documents that are
    // read whole.
    const nlohmann::json *jsonValue() const noexcept { return m_json; }

private:
    AnswerNode(std::shared_ptr<const void> document, const nlohmann::json *json,
        pugi::xml_node_struct *xml, std::string path);
    [[noreturn]] void failType(const char *expected) const;
    std::optional<std::string> xmlText() const;
    AnswerNode child(
        const nlohmann::json *json, pugi::xml_node_struct *xml, std::string path) const;

    std::shared_ptr<const void> m_document;
    const nlohmann::json *m_json = nullptr;
    pugi::xml_node_struct *m_xml = nullptr;
    std::string m_path;
};

} // namespace AWS
