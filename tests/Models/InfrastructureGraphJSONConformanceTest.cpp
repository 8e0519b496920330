// The graph's stored form is read and written by hand for speed; these tests hold it to what a
// general, strict JSON library makes of the same documents (nlohmann's, with an order-keeping
// object), byte for byte on writing and record for record on reading.

#include "Models/EncodingError.h"
#include "Models/InfrastructureGraph.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using ordered = nlohmann::ordered_json;
using nlohmann::json;

// Members inside a record come out sorted by name, because a json object is an ordered map:
// "associatedIDs", "id", "name", "parentID", "properties", "serviceType", whatever the order of
// the assignments below. The resource map itself must keep insertion order, which json would lose,
// so its braces, commas and colons are joined by hand.
std::string referenceWrite(const InfrastructureGraph &graph)
{
    std::string out = R"({"resources":{)";
    bool first = true;
    for (const auto &[key, r] : graph.resources) {
        if (!first)
            out += ',';
        first = false;
        json object = json::object();
        object["id"] = r.id;
        object["serviceType"] = rawValue(r.serviceType);
        object["name"] = r.name;
        object["properties"] = r.properties;
        // A record without a parent has no "parentID" member at all; assigning null here would
        // change the expected bytes.
        if (r.parentID)
            object["parentID"] = *r.parentID;
        object["associatedIDs"] = r.associatedIDs;
        // The key goes through json as well, so that its quotes, backslashes and control
        // characters are escaped by the same rules as the values.
        out += json(key).dump() + ':' + object.dump();
    }
    json edges = json::array();
    // A braced list made up of pairs that start with a string becomes an object, so each edge is
    // written with its members sorted: "relationship", "sourceID", "targetID".
    for (const GraphEdge &e : graph.edges)
        edges.push_back({{"sourceID", e.sourceID}, {"targetID", e.targetID},
            {"relationship", rawValue(e.relationship)}});
    return out + R"(},"edges":)" + edges.dump() + '}';
}

// Null members count as missing; any wrong type or unknown label rejects the document.
std::optional<InfrastructureGraph> referenceRead(std::string_view text)
{
    // The final false turns parse exceptions off: malformed text gives a discarded value, which
    // the next check maps to nullopt. The ordered object keeps a repeated key at its first place
    // with its last value.
    const ordered document = ordered::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    // The pointer returned leads into document, so it is valid only while document lives.
    const auto member = [](const ordered &object, const char *name) -> const ordered * {
        const auto it = object.find(name);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    };
    // Accepts the null pointer that member returns, so the two can be chained: a missing, null or
    // non-string member all end as nullopt.
    const auto string = [](const ordered *value) -> std::optional<std::string> {
        if (value == nullptr || !value->is_string())
            return std::nullopt;
        return value->get<std::string>();
    };
    const ordered *resources = member(document, "resources");
    const ordered *edges = member(document, "edges");
    if (!resources || !resources->is_object() || !edges || !edges->is_array())
        return std::nullopt;
    InfrastructureGraph graph;
    for (const auto &[key, value] : resources->items()) {
        if (!value.is_object())
            return std::nullopt;
        const auto id = string(member(value, "id"));
        const auto kind = string(member(value, "serviceType"));
        const auto name = string(member(value, "name"));
        const ordered *properties = member(value, "properties");
        const ordered *associated = member(value, "associatedIDs");
        const ordered *parent = member(value, "parentID");
        // The parent is the one optional member, so only its type is tested, and only when it is
        // there. One bad record drops the whole graph, including records already inserted.
        if (!id || !kind || !fromRawValue<AWSServiceType>(*kind) || !name || !properties
            || !properties->is_object() || !associated || !associated->is_array()
            || (parent && !parent->is_string()))
            return std::nullopt;
        AWSResource resource {*id, *fromRawValue<AWSServiceType>(*kind), *name, {}, {}, {}};
        for (const auto &[k, v] : properties->items()) {
            // Property values do not pass through member, so a null here is not treated as
            // missing: it is not a string and rejects the document. The same holds for null
            // entries in associatedIDs.
            if (!v.is_string())
                return std::nullopt;
            resource.properties[k] = v.get<std::string>();
        }
        if (parent)
            resource.parentID = parent->get<std::string>();
        for (const auto &a : *associated) {
            if (!a.is_string())
                return std::nullopt;
            resource.associatedIDs.push_back(a.get<std::string>());
        }
        // The key is the member name, not resource.id; the two may differ.
        graph.resources.insert(key, std::move(resource));
    }
    for (const auto &e : *edges) {
        if (!e.is_object())
            return std::nullopt;
        const auto from = string(member(e, "sourceID"));
        const auto to = string(member(e, "targetID"));
        const auto relationship = string(member(e, "relationship"));
        if (!from || !to || !relationship || !fromRawValue<EdgeRelationship>(*relationship))
            return std::nullopt;
        graph.edges.push_back({*from, *to, *fromRawValue<EdgeRelationship>(*relationship)});
    }
    return graph;
}

// Lists keys in iteration order, so that a comparison of two lists also checks the place of each
// record.
std::vector<std::string> keysOf(const InfrastructureGraph &graph)
{
    std::vector<std::string> keys;
    for (const auto &[key, resource] : graph.resources)
        keys.push_back(key);
    return keys;
}

TEST(InfrastructureGraphJSON, WritesTheBytesOfAGeneralWriter)
{
    InfrastructureGraph graph;
    // This record gathers the escaping edge cases. Quotes, backslashes and control characters up
    // to 0x1f must be escaped, while 0x7f, the slash in the closing tag, the emoji and U+2028 are
    // written as they are. Empty strings appear as a property key, a property value and an
    // associated id.
    graph.resources.insert("key \"quoted\" \\ \x01",
        AWSResource {"id\ttab\nline\r\b\f\x1f\x7f", AWSServiceType::elb,
            "S\xc3\xa3o \xf0\x9f\x98\x80 </script>", {{"z", "last"}, {"a", "\"x\""}, {"", ""}},
            "parent\x02", {"sg-1", "", "\xe2\x80\xa8"}});
    graph.resources.insert(AWSResource {"plain", AWSServiceType::s3, "", {}, std::nullopt, {}});
    graph.edges.push_back({"plain", "id\ttab", EdgeRelationship::balances});
    // Neither end names a resource in the graph; edges are written as they stand.
    graph.edges.push_back({"a", "b", EdgeRelationship::contains});
    EXPECT_EQ(graph.toJSON(), referenceWrite(graph));
    EXPECT_EQ(InfrastructureGraph {}.toJSON(), referenceWrite(InfrastructureGraph {}));
}

TEST(InfrastructureGraphJSON, TextThatIsNotUTF8CannotBeWritten)
{
    // In turn: a byte that UTF-8 never uses, a two-byte sequence cut short, an encoded surrogate
    // (U+D800) and an overlong slash.
    for (const std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        InfrastructureGraph graph;
        graph.resources.insert(AWSResource {"r", AWSServiceType::s3, bad, {}, std::nullopt, {}});
        EXPECT_THROW(graph.toJSON(), EncodingError);
        // Starting afresh leaves the property key as the only bad text, so the second throw cannot
        // come from the name.
        graph = {};
        graph.resources.insert(AWSResource {"r", AWSServiceType::s3, "n", {{bad, "v"}}, {}, {}});
        EXPECT_THROW(graph.toJSON(), EncodingError);
    }
}

TEST(InfrastructureGraphJSON, ReadsWhatAGeneralStrictParserReads)
{
    const std::string resource
        = R"({"id":"x","serviceType":"VPC","name":"n","properties":{},"associatedIDs":[]})";
    const auto document = [&](const std::string &resources, const std::string &edges = "[]") {
        return R"({"resources":{)" + resources + R"(},"edges":)" + edges + "}";
    };
    // The table gives no expected outcome; referenceRead decides it for each text. The invalid
    // UTF-8 case uses an ordinary literal because a raw one would keep \xff as four characters.
    const std::vector<std::pair<const char *, std::string>> cases {
        {"a key given twice keeps its first place and its last value",
            document(R"("b":)" + resource + R"(,"a":)" + resource
                + R"(,"b":{"id":"y","serviceType":"S3","name":"m","properties":{},"associatedIDs":[]})")},
        {"a member given twice keeps its last value",
            document(
                R"("k":{"id":"x","name":"first","serviceType":"VPC","name":"second","properties":{"p":"1","p":"2"},"associatedIDs":[]})")},
        {"escapes",
            document(
                R"("\u00e9\ud83d\ude00\n":{"id":"\"\\\/\b\f\n\r\t","serviceType":"S3","name":"\u0000","properties":{"\u2028":"x"},"associatedIDs":["\u00E9"]})")},
        {"a lone surrogate",
            document(
                R"("k":{"id":"\ud800","serviceType":"S3","name":"n","properties":{},"associatedIDs":[]})")},
        {"invalid UTF-8", document("\"k\xff\":" + resource)},
        {"a byte-order mark", "\xEF\xBB\xBF" + document(R"("k":)" + resource)},
        {"trailing content", document(R"("k":)" + resource) + " {}"},
        {"trailing whitespace", " \n" + document(R"("k":)" + resource) + "\t\r\n "},
        {"a trailing comma", document(R"("k":)" + resource + ",")},
        {"a comment", "/* c */" + document("")},
        {"unknown members of any type",
            R"({"x":{"deep":[1,2.5e300,-0,true,null,"s"]},"resources":{},"edges":[],"y":null})"},
        {"null parent",
            document(
                R"("k":{"id":"x","serviceType":"VPC","name":"n","properties":{},"associatedIDs":[],"parentID":null})")},
        {"null edges", R"({"resources":{},"edges":null})"},
        {"an edge that is not an object", document("", "[1]")},
        {"an edge given a member twice",
            document("",
                R"([{"sourceID":"a","targetID":"b","relationship":"routes","relationship":"secures"}])")},
        {"a number where a name belongs",
            document(
                R"("k":{"id":"x","serviceType":"VPC","name":7,"properties":{},"associatedIDs":[]})")},
        {"single quotes", "{'resources':{},'edges':[]}"},
        {"empty", ""},
        {"a string", R"("resources")"},
    };
    for (const auto &[name, text] : cases) {
        const auto expected = referenceRead(text);
        const auto read = InfrastructureGraph::fromJSON(text);
        // A mismatch here ends the test, so later cases do not run. When both readers reject the
        // text there is nothing more to compare.
        ASSERT_EQ(read.has_value(), expected.has_value()) << name;
        if (read) {
            EXPECT_EQ(*read, *expected) << name;
            EXPECT_EQ(keysOf(*read), keysOf(*expected)) << name;
            EXPECT_EQ(read->edges, expected->edges) << name;
        }
    }
}

} // namespace
