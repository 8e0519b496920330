#include "Models/InfrastructureGraph.h"

#include "Models/EncodingError.h"
#include "Platform/UnicodeText.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace {

// Records matching a kind and, optionally, a parent, in map order.
std::vector<AWSResource> select(
    const ResourceMap &resources, std::optional<AWSServiceType> kind, std::string_view parentID)
{
    std::vector<AWSResource> found;
    for (const auto &[key, resource] : resources) {
        if (kind && resource.serviceType != *kind)
            continue;
        if (resource.parentID != parentID)
            continue;
        found.push_back(resource);
    }
    return found;
}

std::vector<AWSResource> sortedByName(std::vector<AWSResource> resources)
{
    std::stable_sort(
        resources.begin(), resources.end(), [](const AWSResource &a, const AWSResource &b) {
            return UnicodeText::scalarLess(a.name, b.name);
        });
    return resources;
}

// The stored form is written by hand, member by member in the order it has always had (the
// members of each object sorted by name), and read with simdjson: a graph of 50,000 resources
// is several megabytes, read each time a project opens and written after each scan.

// Appends the text as a JSON string. Only quotes, backslashes and control characters are
// escaped (\b \f \n \r \t, the others as \u00XX); every other character stays as its UTF-8
// bytes. Text that is not valid UTF-8 cannot be stored.
void appendString(std::string &out, std::string_view text)
{
    if (!simdjson::validate_utf8(text.data(), text.size()))
        throw EncodingError();
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(start, i - start));
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
        start = i + 1;
    }
    out.append(text.substr(start));
    out += '"';
}

void appendMember(std::string &out, std::string_view name, std::string_view value)
{
    out += '"';
    out += name;
    out += "\":";
    appendString(out, value);
}

void appendResource(std::string &out, const AWSResource &resource)
{
    out += R"({"associatedIDs":[)";
    for (std::size_t i = 0; i < resource.associatedIDs.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, resource.associatedIDs[i]);
    }
    out += "],";
    appendMember(out, "id", resource.id);
    out += ',';
    appendMember(out, "name", resource.name);
    out += ',';
    if (resource.parentID) {
        appendMember(out, "parentID", *resource.parentID);
        out += ',';
    }
    out += R"("properties":{)";
    bool first = true;
    for (const auto &[key, value] : resource.properties) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendString(out, value);
    }
    out += "},";
    appendMember(out, "serviceType", rawValue(resource.serviceType));
    out += '}';
}

// Thrown inside the reader only; fromJSON turns it into "no graph".
struct Corrupt
{ };

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string_view text(element value)
{
    std::string_view result;
    if (value.get_string().get(result) != simdjson::SUCCESS)
        throw Corrupt {};
    return result;
}

simdjson::dom::object object(element value)
{
    simdjson::dom::object result;
    if (value.get_object().get(result) != simdjson::SUCCESS)
        throw Corrupt {};
    return result;
}

simdjson::dom::array array(element value)
{
    simdjson::dom::array result;
    if (value.get_array().get(result) != simdjson::SUCCESS)
        throw Corrupt {};
    return result;
}

// The members of an object that the reader looks at, each its last value when a name is
// given twice; a member that is null counts as missing.
template<std::size_t N> struct Members
{
    std::array<std::optional<element>, N> values;

    Members(simdjson::dom::object from, const std::array<std::string_view, N> &names)
    {
        for (const auto field : from) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == names[i]) {
                    values[i] = field.value.is_null() ? std::nullopt : std::optional(field.value);
                    break;
                }
            }
        }
    }

    element required(std::size_t i) const
    {
        if (!values[i])
            throw Corrupt {};
        return *values[i];
    }
};

template<typename E> E enumValue(element value)
{
    const auto parsed = fromRawValue<E>(text(value));
    if (!parsed)
        throw Corrupt {};
    return *parsed;
}

AWSResource resourceFromJSON(element value)
{
    const Members<6> members(
        object(value), {"id", "serviceType", "name", "properties", "parentID", "associatedIDs"});
    AWSResource resource;
    resource.id = text(members.required(0));
    resource.serviceType = enumValue<AWSServiceType>(members.required(1));
    resource.name = text(members.required(2));
    for (const auto field : object(members.required(3)))
        resource.properties.insert_or_assign(
            std::string(field.key), std::string(text(field.value)));
    if (members.values[4])
        resource.parentID = std::string(text(*members.values[4]));
    const simdjson::dom::array associated = array(members.required(5));
    resource.associatedIDs.reserve(associated.size());
    for (const element id : associated)
        resource.associatedIDs.emplace_back(text(id));
    return resource;
}

GraphEdge edgeFromJSON(element value)
{
    const Members<3> members(object(value), {"sourceID", "targetID", "relationship"});
    return GraphEdge {std::string(text(members.required(0))),
        std::string(text(members.required(1))), enumValue<EdgeRelationship>(members.required(2))};
}

} // namespace

void InfrastructureGraph::buildContainmentEdges()
{
    // A set of the edges present makes the duplicate check constant-time; the result is the
    // same as searching the whole list for each new edge.
    std::unordered_set<GraphEdge> present(edges.begin(), edges.end());
    for (const auto &[key, resource] : resources) {
        if (!resource.parentID || !resources.contains(*resource.parentID))
            continue;
        GraphEdge edge {*resource.parentID, resource.id, EdgeRelationship::contains};
        if (present.insert(edge).second)
            edges.push_back(std::move(edge));
    }
}

void InfrastructureGraph::buildAssociationEdges()
{
    std::unordered_set<GraphEdge> present(edges.begin(), edges.end());
    for (const auto &[key, resource] : resources) {
        for (const std::string &target : resource.associatedIDs) {
            if (!resources.contains(target))
                continue;
            GraphEdge edge {resource.id, target, EdgeRelationship::associates};
            if (present.insert(edge).second)
                edges.push_back(std::move(edge));
        }
    }
}

std::vector<AWSResource> InfrastructureGraph::vpcs() const
{
    std::vector<AWSResource> found;
    for (const auto &[key, resource] : resources) {
        if (resource.serviceType == AWSServiceType::vpc)
            found.push_back(resource);
    }
    return sortedByName(std::move(found));
}

std::vector<AWSResource> InfrastructureGraph::subnets(std::string_view vpcID) const
{
    return sortedByName(select(resources, AWSServiceType::subnet, vpcID));
}

std::vector<AWSResource> InfrastructureGraph::children(std::string_view resourceID) const
{
    return sortedByName(select(resources, std::nullopt, resourceID));
}

std::vector<AWSResource> InfrastructureGraph::instances(std::string_view subnetID) const
{
    return sortedByName(select(resources, AWSServiceType::ec2, subnetID));
}

std::vector<AWSResource> InfrastructureGraph::internetGateways(std::string_view vpcID) const
{
    return select(resources, AWSServiceType::internetGateway, vpcID);
}

std::vector<AWSResource> InfrastructureGraph::natGateways(std::string_view vpcID) const
{
    return select(resources, AWSServiceType::natGateway, vpcID);
}

std::vector<AWSResource> InfrastructureGraph::securityGroups(std::string_view vpcID) const
{
    return select(resources, AWSServiceType::securityGroup, vpcID);
}

std::vector<AWSResource> InfrastructureGraph::routeTables(std::string_view vpcID) const
{
    return select(resources, AWSServiceType::routeTable, vpcID);
}

std::vector<AWSResource> InfrastructureGraph::loadBalancers(std::string_view vpcID) const
{
    return select(resources, AWSServiceType::elb, vpcID);
}

std::vector<AWSResource> InfrastructureGraph::globalResources() const
{
    std::vector<AWSResource> found;
    for (const auto &[key, resource] : resources) {
        if (resource.serviceType != AWSServiceType::vpc && !resource.parentID)
            found.push_back(resource);
    }
    return sortedByName(std::move(found));
}

std::map<AWSServiceType, std::vector<AWSResource>> InfrastructureGraph::resourcesByService() const
{
    std::map<AWSServiceType, std::vector<AWSResource>> byKind;
    for (const auto &[key, resource] : resources)
        byKind[resource.serviceType].push_back(resource);
    return byKind;
}

std::string InfrastructureGraph::toJSON() const
{
    std::string out;
    out.reserve(64 + resources.size() * 192 + edges.size() * 96);
    out += R"({"resources":{)";
    bool first = true;
    for (const auto &[key, resource] : resources) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendResource(out, resource);
    }
    out += R"(},"edges":[)";
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '{';
        appendMember(out, "relationship", rawValue(edges[i].relationship));
        out += ',';
        appendMember(out, "sourceID", edges[i].sourceID);
        out += ',';
        appendMember(out, "targetID", edges[i].targetID);
        out += '}';
    }
    out += "]}";
    return out;
}

std::optional<InfrastructureGraph> InfrastructureGraph::fromJSON(std::string_view json)
{
    // One parser per thread keeps its buffers between documents.
    thread_local simdjson::dom::parser parser;
    // A byte-order mark before the document is allowed, as it always was.
    if (json.starts_with("\xEF\xBB\xBF"))
        json.remove_prefix(3);
    element document;
    if (parser.parse(simdjson::padded_string(json)).get(document) != simdjson::SUCCESS)
        return std::nullopt;

    try {
        const Members<2> members(object(document), {"resources", "edges"});
        const simdjson::dom::object resourceMembers = object(members.required(0));
        const simdjson::dom::array edgeList = array(members.required(1));

        InfrastructureGraph graph;
        graph.resources.reserve(resourceMembers.size());
        // A name given twice keeps its first place and takes its last value (a record stored
        // again under its key keeps the key's place), as a JSON object that holds each name once
        // would; unlike such an object, an earlier value that is not a resource still fails.
        for (const auto field : resourceMembers)
            graph.resources.insert(std::string(field.key), resourceFromJSON(field.value));
        graph.edges.reserve(edgeList.size());
        for (const element edge : edgeList)
            graph.edges.push_back(edgeFromJSON(edge));
        return graph;
    } catch (const Corrupt &) {
        return std::nullopt;
    }
}
