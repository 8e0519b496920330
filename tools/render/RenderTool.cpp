// nimbrel-render: lays a stored graph out, fits it into a canvas as the map screen does, and
// draws one frame into a PNG; optionally writes the layout as JSON for checking.

#include "DesignSystem/ToQString.h"
#include "Views/Map/LayoutEngine.h"
#include "Views/Map/MapCanvasRenderer.h"
#include "Views/Map/MapViewport.h"
#include "support/GraphFileTool.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *usage
    = "usage: nimbrel-render GRAPH.json OUT.png [--size WxH] [--highlight KIND] [--select ID]\n"
      "                      [--layout-json FILE]\n"
      "  GRAPH.json   a graph in the stored JSON form\n"
      "  --size       canvas size in points (default 1200x800)\n"
      "  --highlight  a resource kind's label, such as Subnet or \"Security Group\"\n"
      "  --select     the id of the selected resource\n"
      "  --layout-json  also write the layout: nodes, edges and groups\n"
      "The frame is drawn over the map's dark backdrop.\n";

// An empty optional means no highlight, no selection or no layout file, in that order.
struct Options
{
    std::string graphPath;
    std::string outputPath;
    QSize size {1200, 800};
    std::optional<AWSServiceType> highlight;
    std::optional<std::string> select;
    std::optional<std::string> layoutJSONPath;
};

using nimbrel::tools::UsageError;

// Accepts two whole numbers around the first 'x', each from 1 to 16384. "1200x800" gives 1200 by
// 800, while "1200x800px" is refused because only 3 of the 5 characters after the 'x' are read as
// a number.
std::optional<QSize> parseSize(const std::string &text)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    try {
        std::size_t used = 0;
        const int w = std::stoi(text.substr(0, x), &used);
        // std::stoi stops quietly at the first character that is not a digit, so the count of
        // characters read has to reach the 'x'. In "12ax800" it reads 2 of 3, and the size is
        // refused.
        if (used != x)
            return std::nullopt;
        const std::string rest = text.substr(x + 1);
        const int h = std::stoi(rest, &used);
        // The upper limit also bounds the image's memory: 16384 x 16384 pixels of 4 bytes are 1
        // GiB.
        if (used != rest.size() || w <= 0 || h <= 0 || w > 16384 || h > 16384)
            return std::nullopt;
        return QSize(w, h);
    } catch (const std::exception &) {
        // std::stoi throws when there is no number, as in "x800", and when the number does not fit
        // an int.
        return std::nullopt;
    }
}

// Options and the two file names may come in any order, and a repeated option replaces its earlier
// value. Every mistake leaves as a UsageError, so a returned Options has both paths filled in.
Options parseArguments(const std::vector<std::string> &args)
{
    Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Advances the loop's own index, so the value is not read again as an argument. It is
        // taken as it stands, even when it starts with dashes.
        const auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size())
                throw UsageError {arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--size") {
            const std::string &text = value();
            const auto size = parseSize(text);
            if (!size)
                throw UsageError {
                    "--size takes WxH in whole points, such as 1200x800, not " + text};
            options.size = *size;
        } else if (arg == "--highlight") {
            const std::string &text = value();
            options.highlight = fromRawValue<AWSServiceType>(text);
            // A misspelt label is an error here; otherwise the frame would be drawn without a
            // highlight and nothing would say why.
            if (!options.highlight)
                throw UsageError {"no resource kind is labelled \"" + text + "\""};
        } else if (arg == "--select") {
            options.select = value();
        } else if (arg == "--layout-json") {
            options.layoutJSONPath = value();
        } else if (arg.starts_with("--")) {
            throw UsageError {"unknown option " + arg};
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        throw UsageError {"expected GRAPH.json and OUT.png"};
    options.graphPath = positional[0];
    options.outputPath = positional[1];
    return options;
}

// The array holds x, y, width and height, not two corners.
nlohmann::ordered_json rectJSON(const QRectF &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Recurses through the whole subtree. The children start as an explicit array so that a leaf is
// written as [] and not as null.
nlohmann::ordered_json nodeJSON(const LayoutNode &node)
{
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const LayoutNode &child : node.children)
        children.push_back(nodeJSON(child));
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = node.id;
    out["rect"] = rectJSON(node.rect);
    out["children"] = std::move(children);
    return out;
}

// Coordinates are the layout's own, before the viewport's scale and offset. The ordered JSON type
// keeps keys in the order they are set here, so the output's key order stays fixed.
nlohmann::ordered_json layoutJSON(const LayoutEngine::Result &result)
{
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    for (const LayoutNode &node : result.nodes)
        nodes.push_back(nodeJSON(node));
    nlohmann::ordered_json edges = nlohmann::ordered_json::array();
    for (const LayoutEdge &edge : result.edges) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        out["id"] = edge.id;
        out["from"] = {edge.fromPoint.x(), edge.fromPoint.y()};
        out["to"] = {edge.toPoint.x(), edge.toPoint.y()};
        out["relationship"] = rawValue(edge.relationship);
        edges.push_back(std::move(out));
    }
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const LayoutGroup &group : result.groups) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        out["serviceType"] = rawValue(group.serviceType);
        out["count"] = group.count;
        out["rect"] = rectJSON(group.rect);
        groups.push_back(std::move(out));
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["nodes"] = std::move(nodes);
    out["edges"] = std::move(edges);
    out["groups"] = std::move(groups);
    return out;
}

int run(const Options &options)
{
    const auto graph = nimbrel::tools::readGraphFile("nimbrel-render", options.graphPath);
    if (!graph)
        return 1;

    const LayoutEngine::Result result = LayoutEngine().layout(*graph);

    if (options.layoutJSONPath) {
        std::ofstream out(*options.layoutJSONPath, std::ios::binary | std::ios::trunc);
        out << layoutJSON(result).dump(2) << "\n";
        // A stream that failed to open ignores the writes and stays failed, so this one check also
        // covers a path that cannot be opened.
        if (!out) {
            std::cerr << "nimbrel-render: cannot write " << *options.layoutJSONPath << "\n";
            return 1;
        }
    }

    MapViewport viewport;
    // The bounds are set before the canvas size is handed over, and the offset and scale are read
    // only once both are known.
    viewport.contentBounds = result.contentBounds();
    viewport.canvasSizeChanged(QSizeF(options.size));

    QImage image(options.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the backdrop must cover all of it before anything
    // is drawn.
    image.fill(QColor(11, 13, 20));
    {
        // The enclosing block destroys the painter, which ends painting before the image is saved.
        QPainter painter(&image);
        // The translation must come before the scale, so that the offset stays in canvas points.
        // With offset 100 and scale 0.5, layout position 40 lands at 40 x 0.5 + 100 = 120; in the
        // reverse order it would land at (40 + 100) x 0.5 = 70.
        painter.translate(viewport.offset().width(), viewport.offset().height());
        painter.scale(viewport.scale(), viewport.scale());
        MapCanvasRenderer renderer = MapCanvasRenderer::forLayout(result);
        renderer.highlightedServiceType = options.highlight;
        renderer.selectedResourceID = options.select;
        renderer.render(painter, QSizeF(options.size));
    }
    // The format is named so that it does not depend on the output path's extension. A layout file
    // asked for has already been written by now, and it remains if this fails.
    if (!image.save(toQString(options.outputPath), "PNG")) {
        std::cerr << "nimbrel-render: cannot write " << options.outputPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return nimbrel::tools::graphToolMain(argc, argv, "nimbrel-render", usage, parseArguments, run);
}
