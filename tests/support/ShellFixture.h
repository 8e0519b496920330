#pragma once

// Only test folders that link nimbrel_ui may include this header.

#include "App/ShellContext.h"
#include "Platform/ProjectStore.h"
#include "Services/KeychainError.h"
#include "ViewModels/UpdateController.h"

#include "support/FakeRescanServices.h"
#include "support/TemporaryDefaults.h"
#include "support/WidgetTestHelpers.h"

#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::test {

// An update controller whose feed the test scripts: check() finds `offered` when it is set,
// for a running version of `version`; nothing else is reached.
class ScriptedUpdates
{
public:
    std::optional<std::string> version = "1.0.0";
    std::optional<UpdateManifest> offered;
    int checks = 0;

    ScriptedUpdates()
        : controller(environment())
    { }

    // The controller in `available` with a release of that version.
    void offer(const std::string &releaseVersion)
    {
        offered = UpdateManifest {releaseVersion, "", "https://example.test/update.zip",
            std::string(64, 'a'), 0, std::nullopt};
        controller.check(true);
        waitUntil(
            [&] { return controller.state().kind() == UpdateController::State::Kind::available; });
    }
    // Back to no update: a check that finds nothing.
    void nothingNew()
    {
        offered.reset();
        controller.check(true);
        waitUntil(
            [&] { return controller.state().kind() == UpdateController::State::Kind::upToDate; });
    }

    UpdateController controller;

private:
    UpdateController::Environment environment()
    {
        UpdateController::Environment e;
        e.currentVersion = [this] { return version; };
        e.check = [this](const std::string &) {
            ++checks;
            return offered;
        };
        e.takeInstallFailure = [] { return std::optional<std::string>(); };
        e.now = [] { return 1766102400.0; };
        e.quit = [] {};
        return e;
    }
};

// A shell over a store of its own in a temporary folder, with a keychain, a rescan and an
// updater the test controls, and user defaults of its own.
class ShellFixture : public testing::Test
{
protected:
    ShellFixture()
        : store(dir.path().toStdString() + "/projects.sqlite")
    {
        context.store = &store;
        context.removeCredentials = [this](const std::string &id) {
            if (keychainFailure)
                throw *keychainFailure;
            removedCredentials.push_back(id);
        };
        context.viewModelServices = rescans.services();
        context.updates = &updates.controller;
        context.openSettings = [this] { ++settingsOpened; };
        context.openSoftwareUpdate = [this] { ++updateWindowsOpened; };
    }

    // A stored project created `minutesAgo` minutes before now.
    std::shared_ptr<Project> addProject(const std::string &name, int minutesAgo = 0,
        const std::optional<InfrastructureGraph> &graph = std::nullopt)
    {
        auto project = Project::create(name, "eu-west-1", "credentials-of-" + name);
        project->setCreatedAt(project->createdAt() - std::chrono::minutes(minutesAgo));
        store.insert(project);
        if (graph)
            project->saveGraph(*graph);
        return project;
    }

    // The message box the window shows, once it is up.
    static QMessageBox *messageBox(QWidget &window)
    {
        QMessageBox *box = nullptr;
        waitUntil([&] {
            for (QMessageBox *candidate : window.findChildren<QMessageBox *>()) {
                if (candidate->isVisible())
                    box = candidate;
            }
            return box != nullptr;
        });
        return box;
    }

    TemporaryDefaults defaults;
    QTemporaryDir dir;
    ProjectStore store;
    ScriptedUpdates updates;
    FakeRescanServices rescans;
    ShellContext context;
    std::vector<std::string> removedCredentials;
    std::optional<KeychainError> keychainFailure;
    int settingsOpened = 0;
    int updateWindowsOpened = 0;
};

} // namespace nimbrel::test
