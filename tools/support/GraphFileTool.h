#pragma once

// What the tools that read a stored graph and draw it without a display share: their usage
// errors, reading the graph file, and main().

#include "Models/InfrastructureGraph.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::tools {

// A command line the tool cannot run; its message is printed before the usage.
struct UsageError
{
    std::string message;
};

// The graph in the file at `path`, or nothing once the reason has been printed as "<tool>: …".
inline std::optional<InfrastructureGraph> readGraphFile(
    std::string_view tool, const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << tool << ": cannot read " << path << "\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto graph = InfrastructureGraph::fromJSON(text.str());
    if (!graph)
        std::cerr << tool << ": " << path << " is not a graph in the stored form\n";
    return graph;
}

// main() of such a tool: --help or -h prints the usage; arguments `parse` refuses print the
// reason and the usage and end with 2; otherwise `run` decides, in a GUI application (fonts need
// one) on the offscreen platform unless QT_QPA_PLATFORM names another.
template<typename Options>
int graphToolMain(int argc, char **argv, std::string_view tool, std::string_view usage,
    Options (*parse)(const std::vector<std::string> &), int (*run)(const Options &))
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string &arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
    }
    Options options;
    try {
        options = parse(args);
    } catch (const UsageError &error) {
        std::cerr << tool << ": " << error.message << "\n" << usage;
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return run(options);
}

} // namespace nimbrel::tools
