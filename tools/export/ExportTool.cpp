// nimbrel-export: writes a stored graph as a CloudFormation template, a Terraform configuration
// or the map's PDF, through the same exporters and file writer as the map's Export menu (the PDF
// lays the graph out as the map does).

#include "Services/Export/ExportFile.h"
#include "Views/Export/MapExport.h"
#include "Views/Map/LayoutEngine.h"
#include "support/GraphFileTool.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *usage
    = "usage: nimbrel-export GRAPH.json cloudformation|terraform|pdf OUT --project NAME\n"
      "                      [--region REGION]\n"
      "  GRAPH.json  a graph in the stored JSON form\n"
      "  OUT         the file to write (replaced whole, or left as it was on failure)\n"
      "  --project   the project's name: the template's description, the PDF's title\n"
      "  --region    the Terraform provider's region (else the graph's first zone decides)\n";

using nimbrel::tools::UsageError;

// The checked command line. parseArguments returns it only with a project set, which is why run
// may dereference that optional without a test.
struct Options
{
    std::string graphPath;
    MapExportFormat format = MapExportFormat::pdf;
    std::string outputPath;
    std::optional<std::string> project;
    // Stays empty without --region.
    std::string region;
};

// Options and positional words may come in any order, since options are picked out first and the
// rest is judged by position. A repeated option keeps its last value.
Options parseArguments(const std::vector<std::string> &args)
{
    Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Returns the word after the option and moves i onto it, so the loop does not see it again
        // as a positional one: with --region at index 4, i becomes 5 and the loop goes on at 6.
        // The word is taken as it is, even if it starts with two dashes.
        const auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size())
                throw UsageError {arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--project")
            options.project = value();
        else if (arg == "--region")
            options.region = value();
        else if (arg.starts_with("--"))
            throw UsageError {"unknown option " + arg};
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3)
        throw UsageError {"expected GRAPH.json, a format and OUT"};
    if (!options.project)
        throw UsageError {"--project is required"};
    options.graphPath = positional[0];
    const std::string &format = positional[1];
    if (format == "cloudformation")
        options.format = MapExportFormat::cloudFormation;
    else if (format == "terraform")
        options.format = MapExportFormat::terraform;
    else if (format == "pdf")
        options.format = MapExportFormat::pdf;
    else
        throw UsageError {"the format is cloudformation, terraform or pdf, not " + format};
    options.outputPath = positional[2];
    return options;
}

int run(const Options &options)
{
    auto graph = nimbrel::tools::readGraphFile("nimbrel-export", options.graphPath);
    if (!graph)
        return 1;
    // The graph is moved, not copied, into shared constant ownership. The layout stays empty here,
    // and options.project is known to be set.
    MapExport::Source source {std::make_shared<const InfrastructureGraph>(std::move(*graph)), {},
        *options.project, options.region};
    // Laying out a large graph takes time, so the two text formats skip it. It reads the graph
    // through source, as the local one has been moved from.
    if (options.format == MapExportFormat::pdf)
        source.layout
            = std::make_shared<const LayoutEngine::Result>(LayoutEngine().layout(*source.graph));
    const auto contents = MapExport::contents(options.format, source);
    if (!contents) {
        std::cerr << "nimbrel-export: the map has nothing to draw\n";
        return 1;
    }
    try {
        // The explicit length matters because a PDF may hold zero bytes, which would end a C
        // string early. The view points into contents, which lives until the write is done.
        ExportFile::write(options.outputPath,
            std::string_view(contents->constData(), static_cast<std::size_t>(contents->size())));
    } catch (const ExportFile::WriteError &error) {
        std::cerr << "nimbrel-export: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // parseArguments reports a bad command line by throwing UsageError, while run reports by its
    // return value, 0 or 1.
    return nimbrel::tools::graphToolMain(argc, argv, "nimbrel-export", usage, parseArguments, run);
}
