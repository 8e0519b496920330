#include "Models/InfrastructureGraph.h"

#include "Platform/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

using nlohmann::json;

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

json resourceToJSON(const AWSResource &resource)
{
    json object = json::object();
    object["id"] = resource.id;
    object["serviceType"] = rawValue(resource.serviceType);
    object["name"] = resource.name;
    object["properties"] = resource.properties;
    if (resource.parentID)
        object["parentID"] = *resource.parentID;
    object["associatedIDs"] = resource.associatedIDs;
    return object;
}

// Thrown inside the reader only; fromJSON turns it into "no graph".
struct Corrupt
{ };

const json &member(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        throw Corrupt {};
    return *it;
}

std::string stringMember(const json &object, const char *name)
{
    const json &value = member(object, name);
    if (!value.is_string())
        throw Corrupt {};
    return value.get<std::string>();
}

template<typename E> E enumMember(const json &object, const char *name)
{
    const auto value = fromRawValue<E>(stringMember(object, name));
    if (!value)
        throw Corrupt {};
    return *value;
}

AWSResource resourceFromJSON(const json &object)
{
    if (!object.is_object())
        throw Corrupt {};
    AWSResource resource;
    resource.id = stringMember(object, "id");
    resource.serviceType = enumMember<AWSServiceType>(object, "serviceType");
    resource.name = stringMember(object, "name");

    const json &properties = member(object, "properties");
    if (!properties.is_object())
        throw Corrupt {};
    for (const auto &[key, value] : properties.items()) {
        if (!value.is_string())
            throw Corrupt {};
        resource.properties.emplace(key, value.get<std::string>());
    }

    if (const auto parent = object.find("parentID"); parent != object.end() && !parent->is_null()) {
        if (!parent->is_string())
            throw Corrupt {};
        resource.parentID = parent->get<std::string>();
    }

    const json &associated = member(object, "associatedIDs");
    if (!associated.is_array())
        throw Corrupt {};
    resource.associatedIDs.reserve(associated.size());
    for (const json &id : associated) {
        if (!id.is_string())
            throw Corrupt {};
        resource.associatedIDs.push_back(id.get<std::string>());
    }
    return resource;
}

GraphEdge edgeFromJSON(const json &object)
{
    if (!object.is_object())
        throw Corrupt {};
    return GraphEdge {stringMember(object, "sourceID"), stringMember(object, "targetID"),
        enumMember<EdgeRelationship>(object, "relationship")};
}

// Notes the member names of the top-level "resources" object in document order.
class ResourceKeyOrder : public nlohmann::json_sax<json>
{
public:
    std::vector<std::string> keys;

    bool key(string_t &name) override
    {
        if (m_depth == 1)
            m_inResources = name == "resources";
        else if (m_depth == 2 && m_inResources)
            keys.push_back(name);
        return true;
    }
    bool start_object(std::size_t) override { return ++m_depth, true; }
    bool end_object() override { return --m_depth, true; }
    bool start_array(std::size_t) override { return ++m_depth, true; }
    bool end_array() override { return --m_depth, true; }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    int m_depth = 0;
    bool m_inResources = false;
};

std::vector<std::string> resourceKeyOrder(std::string_view text)
{
    ResourceKeyOrder sax;
    json::sax_parse(text.begin(), text.end(), &sax);
    return std::move(sax.keys);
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
    // The resources object is written member by member so that its members keep the map's
    // order without an ordered JSON object, whose inserts are linear.
    std::string out = R"({"resources":{)";
    bool first = true;
    for (const auto &[key, resource] : resources) {
        if (!first)
            out += ',';
        first = false;
        out += json(key).dump();
        out += ':';
        out += resourceToJSON(resource).dump();
    }
    out += R"(},"edges":)";
    json edgeArray = json::array();
    for (const GraphEdge &edge : edges) {
        edgeArray.push_back({{"sourceID", edge.sourceID}, {"targetID", edge.targetID},
            {"relationship", rawValue(edge.relationship)}});
    }
    out += edgeArray.dump();
    out += '}';
    return out;
}

std::optional<InfrastructureGraph> InfrastructureGraph::fromJSON(std::string_view text)
{
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    // The object type sorts its members, so a second, light pass notes the order in which the
    // members of "resources" were written: a graph read back iterates in that order.
    std::vector<std::string> order = resourceKeyOrder(text);

    try {
        InfrastructureGraph graph;
        const json &resources = member(document, "resources");
        const json &edges = member(document, "edges");
        if (!resources.is_object() || !edges.is_array())
            return std::nullopt;

        graph.resources.reserve(resources.size());
        for (std::string &key : order) {
            const auto it = resources.find(key);
            if (it == resources.end() || graph.resources.contains(key))
                continue; // a name given twice: the parser kept its last value
            graph.resources.insert(std::move(key), resourceFromJSON(*it));
        }
        graph.edges.reserve(edges.size());
        for (const json &edge : edges)
            graph.edges.push_back(edgeFromJSON(edge));
        return graph;
    } catch (const Corrupt &) {
        return std::nullopt;
    }
}
