// nimbrel-ai inventory GRAPH.json
// nimbrel-ai save-key openai|claude|deepseek        (the key on standard input)
// nimbrel-ai analyze GRAPH.json [--provider openai|claude|deepseek]
//
// inventory prints the text an AI provider receives for the graph (a project's stored graph
// JSON, as nimbrel-scan writes it). save-key stores the key read from standard input, without
// surrounding blanks, in the desktop keyring. analyze runs one assessment with the chosen
// provider (else the one of the settings) and its stored key against the endpoints of this
// build's settings, and prints the assessment as JSON. Exit status 0 on success, 1 with the
// error's text on standard error, 2 for a wrong command line. The key is never printed.

#include "Models/InfrastructureGraph.h"
#include "Platform/UnicodeText.h"
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/AIProviderFactory.h"
#include "Services/AI/InfrastructureSerializer.h"

#include <QCoreApplication>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::map<std::string, AIProviderType> providersByName {
    {"openai", AIProviderType::openAIAPI},
    {"claude", AIProviderType::claudeAPI},
    {"deepseek", AIProviderType::deepSeekAPI},
};

int usage()
{
    std::cerr << "usage: nimbrel-ai inventory GRAPH.json\n"
                 "       nimbrel-ai save-key openai|claude|deepseek   (key on standard input)\n"
                 "       nimbrel-ai analyze GRAPH.json [--provider openai|claude|deepseek]\n";
    return 2;
}

int fail(const std::string &text)
{
    std::cerr << text << std::endl;
    return 1;
}

std::optional<InfrastructureGraph> readGraph(const std::string &path, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "nimbrel-ai: cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::optional<InfrastructureGraph> graph = InfrastructureGraph::fromJSON(text.str());
    if (!graph)
        error = "nimbrel-ai: " + path + " is not a graph's JSON";
    return graph;
}

int inventory(const std::string &path)
{
    std::string error;
    const std::optional<InfrastructureGraph> graph = readGraph(path, error);
    if (!graph)
        return fail(error);
    std::cout << InfrastructureSerializer::serialize(*graph) << std::flush;
    return 0;
}

int saveKey(AIProviderType type)
{
    std::stringstream input;
    input << std::cin.rdbuf();
    const std::string key = UnicodeText::trimmed(input.str());
    if (key.empty())
        return fail("nimbrel-ai: no key on standard input");
    try {
        AIAPIKeyStore::save(key, AIAPIKeyStore::provider(type));
    } catch (const std::exception &e) {
        return fail(e.what());
    }
    return 0;
}

int analyze(const std::string &path, std::optional<AIProviderType> type)
{
    std::string error;
    const std::optional<InfrastructureGraph> graph = readGraph(path, error);
    if (!graph)
        return fail(error);
    try {
        const auto provider = type ? AIProviderFactory::make(*type) : AIProviderFactory::make();
        std::cout << provider->analyze(*graph).toJSON() << std::endl;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto providerNamed = [](const std::string &name) -> std::optional<AIProviderType> {
        const auto found = providersByName.find(name);
        if (found == providersByName.end())
            return std::nullopt;
        return found->second;
    };

    if (arguments.size() == 2 && arguments[0] == "inventory")
        return inventory(arguments[1]);
    if (arguments.size() == 2 && arguments[0] == "save-key") {
        const auto type = providerNamed(arguments[1]);
        return type ? saveKey(*type) : usage();
    }
    if (arguments.size() == 2 && arguments[0] == "analyze")
        return analyze(arguments[1], std::nullopt);
    if (arguments.size() == 4 && arguments[0] == "analyze" && arguments[2] == "--provider") {
        const auto type = providerNamed(arguments[3]);
        return type ? analyze(arguments[1], type) : usage();
    }
    return usage();
}
