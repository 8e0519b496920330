/*
 * Reads one value by walking the top-level dictionary's children in file order, so the first
 * matching key settles the result and a later duplicate is not looked at.
 */
#include "Platform/PropertyList.h"

#include <pugixml.hpp>

namespace PropertyList {

std::optional<std::string> stringValue(const std::string &path, const std::string &key)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    // A missing plist or dict gives a null node, whose first child is null too, so the loop never
    // runs.
    const pugi::xml_node dictionary = document.child("plist").child("dict");
    // A dictionary alternates <key> elements and their values.
    for (pugi::xml_node node = dictionary.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "key")
            continue;
        if (node.text().get() != key)
            continue;
        pugi::xml_node value = node.next_sibling();
        // Non-element nodes between a key and its value are stepped over. A key with nothing after
        // it leaves a null node, which reads as missing.
        while (value && value.type() != pugi::node_element)
            value = value.next_sibling();
        if (!value || std::string_view(value.name()) != "string")
            return std::nullopt;
        return std::string(value.text().get());
    }
    return std::nullopt;
}

} // namespace PropertyList
