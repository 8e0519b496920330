#pragma once

#include "Models/InfrastructureGraph.h"
#include "Views/Map/LayoutEngine.h"

#include <QByteArray>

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

// What the map gives an export: the graph, the layout on screen, the project's name and region.
struct Source
{
    InfrastructureGraph graph;
    LayoutEngine::Result layout;
    std::string projectName;
    std::string region;
};

// The file's bytes; nothing when there is nothing to export (a PDF of a layout without nodes).
// Pure apart from reading the icon files; may run on any thread.
std::optional<QByteArray> contents(MapExportFormat format, const Source &source);

} // namespace MapExport
