#pragma once

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace nimbrel::test {

// What a checker made of a file: its JSON reading, or the checker's complaint.
struct CheckedFile
{
    std::optional<nlohmann::json> document;
    std::string errors;
};

inline CheckedFile runChecker(
    const QString &program, QStringList arguments, const std::string &text)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("file")).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    arguments << QString::fromStdString(path);
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {std::nullopt, "the checker did not finish"};
    CheckedFile result;
    result.errors = process.readAllStandardError().toStdString();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        result.document = nlohmann::json::parse(process.readAllStandardOutput().toStdString());
    return result;
}

inline bool hclCheckerBuilt()
{
#ifdef NIMBREL_HCL_CHECK
    return true;
#else
    return false;
#endif
}

// HashiCorp's HCL parser (tests/support/hcl-check): blocks with labels and constant attribute
// values, and every reference an expression makes.
inline CheckedFile parseHCL(const std::string &text)
{
#ifdef NIMBREL_HCL_CHECK
    return runChecker(QStringLiteral(NIMBREL_HCL_CHECK), {}, text);
#else
    (void)text;
    return {std::nullopt, "hcl-check is not built"};
#endif
}

// The Python that reads YAML: Debian's, which scripts/setup gives PyYAML, else the one on PATH;
// empty when neither has it.
inline QString yamlPython()
{
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QStringLiteral("import yaml")});
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0)
            return python;
    }
    return {};
}

inline bool yamlCheckerAvailable()
{
    return !yamlPython().isEmpty();
}

// PyYAML with a duplicate-key check (tests/support/yaml-check); CloudFormation's short forms
// read as their long forms.
inline CheckedFile parseYAML(const std::string &text)
{
    return runChecker(yamlPython(),
        {QStringLiteral(NIMBREL_SOURCE_DIR "/tests/support/yaml-check/yaml_check.py")}, text);
}

// Every resource block's (type, label) appears once, and every reference names a declared one.
inline void expectTerraformConsistent(const nlohmann::json &configuration)
{
    std::set<std::pair<std::string, std::string>> declared;
    for (const auto &block : configuration["blocks"]) {
        if (block["type"] != "resource")
            continue;
        ASSERT_EQ(block["labels"].size(), 2u);
        const std::pair<std::string, std::string> name {block["labels"][0], block["labels"][1]};
        EXPECT_TRUE(declared.insert(name).second)
            << "declared twice: " << name.first << "." << name.second;
    }
    for (const auto &reference : configuration["references"]) {
        const std::pair<std::string, std::string> name {reference["root"], reference["name"]};
        EXPECT_TRUE(declared.contains(name))
            << "undeclared reference: " << name.first << "." << name.second;
    }
}

// Every !Ref of the template names one of its resources.
inline void expectCloudFormationConsistent(const nlohmann::json &document)
{
    const auto &resources = document["Resources"];
    std::function<void(const nlohmann::json &)> visit = [&](const nlohmann::json &value) {
        if (value.is_object()) {
            if (value.size() == 1 && value.contains("Ref")) {
                EXPECT_TRUE(resources.contains(value["Ref"].get<std::string>()))
                    << "reference to no resource: " << value["Ref"];
            }
            for (const auto &[key, member] : value.items())
                visit(member);
        } else if (value.is_array()) {
            for (const auto &member : value)
                visit(member);
        }
    };
    if (resources.is_object())
        visit(resources);
}

} // namespace nimbrel::test
