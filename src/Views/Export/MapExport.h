#pragma once

#include "Models/InfrastructureGraph.h"
#include "Views/Map/LayoutEngine.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The three files the map exports, as its Export menu lists them.
enum class MapExportFormat { pdf, terraform, cloudFormation };

struct MapExportFormatInfo
{
    MapExportFormat format;
    // The menu entry and the name of its symbol.
    std::string_view title;
    std::string_view symbolName;
    // What the project's name is followed by in the proposed file name.
    std::string_view fileSuffix;
    // The save dialog's one file type.
    std::string_view filter;
};

namespace MapExport {

// In the menu's order: the PDF, then (after a separator) Terraform and CloudFormation.
std::span<const MapExportFormatInfo> formats();
const MapExportFormatInfo &info(MapExportFormat format);

// What the map gives an export: the graph (for the two templates), the layout on screen (for the
// PDF), the project's name and region. Graph and layout are shared, never changed in place, so
// an export on a worker reads the ones on screen when it began while the map moves on.
struct Source
{
    std::shared_ptr<const InfrastructureGraph> graph;
    std::shared_ptr<const LayoutEngine::Result> layout;
    std::string projectName;
    std::string region;
};

// The file's bytes; nothing when there is nothing to export (no graph for a template, no layout
// or one without nodes for the PDF). Pure apart from reading the icon files; may run on any
// thread.
std::optional<QByteArray> contents(MapExportFormat format, const Source &source);

} // namespace MapExport
