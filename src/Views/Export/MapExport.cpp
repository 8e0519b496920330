/*
 * Describes the export formats in one table and turns a source into the bytes of the chosen one.
 * The PDF is built from the layout, the two templates from the graph, each by its own exporter.
 * Writing the bytes to a file is left to the caller.
 */
#include "Views/Export/MapExport.h"

#include "Services/Export/CloudFormationExporter.h"
#include "Services/Export/TerraformExporter.h"
#include "Views/Export/PDFExporter.h"

#include <array>

namespace MapExport {
namespace {

// The entries must stand in the order of the MapExportFormat values, because info() uses the value
// as an index: terraform is 1 and finds the second entry. The menu takes its order from here too.
constexpr std::array formatTable {
    MapExportFormatInfo {
        MapExportFormat::pdf, "Export to PDF", "doc.richtext", ".pdf", "PDF document (*.pdf)"},
    MapExportFormatInfo {MapExportFormat::terraform, "Export to Terraform",
        "chevron.left.forwardslash.chevron.right", ".tf", "Terraform configuration (*.tf)"},
    MapExportFormatInfo {MapExportFormat::cloudFormation, "Export to CloudFormation", "cloud",
        "-cloudformation.yaml", "YAML document (*.yaml *.yml)"},
};

// Copies the text by its length, so the result doesn't depend on the string that is about to go.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::span<const MapExportFormatInfo> formats()
{
    return formatTable;
}

const MapExportFormatInfo &info(MapExportFormat format)
{
    return formatTable[static_cast<std::size_t>(format)];
}

std::optional<QByteArray> contents(MapExportFormat format, const Source &source)
{
    switch (format) {
    case MapExportFormat::pdf:
        if (!source.layout)
            return std::nullopt;
        return PDFExporter {
            source.layout->nodes, source.layout->edges, source.layout->groups, source.projectName}
            .exportDocument();
    case MapExportFormat::terraform:
        if (!source.graph)
            return std::nullopt;
        return bytes(TerraformExporter {*source.graph, source.region}.exportText());
    case MapExportFormat::cloudFormation:
        if (!source.graph)
            return std::nullopt;
        return bytes(CloudFormationExporter {*source.graph, source.projectName}.exportText());
    }
    // Reached only with a value outside the enumeration.
    return std::nullopt;
}

} // namespace MapExport
