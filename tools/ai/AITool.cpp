// nimbrel-ai inventory GRAPH.json
// nimbrel-ai save-key openai|claude|deepseek        (the key on standard input)
// nimbrel-ai analyze GRAPH.json [--provider openai|claude|deepseek]
// nimbrel-ai report ASSESSMENT.json --project NAME [--pdf OUT.pdf]
//
// inventory prints the text an AI provider receives for the graph (a project's stored graph
// JSON, as nimbrel-scan writes it). save-key stores the key read from standard input, without
// surrounding blanks, in the desktop keyring. analyze runs one assessment with the chosen
// provider (else the one of the settings) and its stored key against the endpoints of this
// build's settings, and prints the assessment as JSON. report prints the text form of an
// assessment (the JSON analyze prints, or a project's stored one) for the project NAME and, with
// --pdf, writes its printout. Exit status 0 on success, 1 with the
// error's text on standard error, 2 for a wrong command line. The key is never printed.

#include "Models/InfrastructureGraph.h"
#include "Platform/UnicodeText.h"
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/AIProviderFactory.h"
#include "Services/AI/InfrastructureSerializer.h"

#include "Views/AssessmentPrintout.h"
#include "Views/AssessmentText.h"

#include <QGuiApplication>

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
                 "       nimbrel-ai analyze GRAPH.json [--provider openai|claude|deepseek]\n"
                 "       nimbrel-ai report ASSESSMENT.json --project NAME [--pdf OUT.pdf]\n";
    return 2;
}

int fail(const std::string &text)
{
    std::cerr << text << std::endl;
    return 1;
}

std::optional<std::string> readFile(const std::string &path, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "nimbrel-ai: cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<InfrastructureGraph> readGraph(const std::string &path, std::string &error)
{
    const std::optional<std::string> text = readFile(path, error);
    if (!text)
        return std::nullopt;
    std::optional<InfrastructureGraph> graph = InfrastructureGraph::fromJSON(*text);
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

int report(
    const std::string &path, const std::string &project, const std::optional<std::string> &pdf)
{
    std::string error;
    const std::optional<std::string> text = readFile(path, error);
    if (!text)
        return fail(error);
    const std::optional<AIAssessment> assessment = AIAssessment::fromJSON(*text);
    if (!assessment)
        return fail("nimbrel-ai: " + path + " is not an assessment's JSON");
    const std::string formatted = AssessmentText::format(*assessment, project);
    std::cout << formatted << std::endl;
    if (pdf) {
        if (const auto reason
            = AssessmentPrintout::write(QString::fromStdString(*pdf), formatted, project))
            return fail("nimbrel-ai: " + *pdf + ": " + reason->toStdString());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The printout lays its text out with the system's fonts, which need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    if ((arguments.size() == 4 || arguments.size() == 6) && arguments[0] == "report"
        && arguments[2] == "--project") {
        if (arguments.size() == 6 && arguments[4] != "--pdf")
            return usage();
        const std::optional<std::string> pdf
            = arguments.size() == 6 ? std::optional(arguments[5]) : std::nullopt;
        return report(arguments[1], arguments[3], pdf);
    }
    return usage();
}
