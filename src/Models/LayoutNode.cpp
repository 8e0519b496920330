/*
 * Walks a box and its nested children recursively, either copying the subtree into one flat list
 * or rebuilding it at another position.
 */
#include "Models/LayoutNode.h"

namespace {

void appendFlattened(const LayoutNode &node, std::vector<LayoutNode> &out)
{
    // The copy brings its whole subtree along, so a flattened entry still has its own children.
    out.push_back(node);
    for (const LayoutNode &child : node.children)
        appendFlattened(child, out);
}

} // namespace

std::vector<LayoutNode> LayoutNode::flattened() const
{
    std::vector<LayoutNode> out;
    appendFlattened(*this, out);
    return out;
}

LayoutNode LayoutNode::offsetBy(double dx, double dy) const
{
    LayoutNode moved {id, resource, rect.translated(dx, dy), {}};
    moved.children.reserve(children.size());
    for (const LayoutNode &child : children)
        moved.children.push_back(child.offsetBy(dx, dy));
    return moved;
}
