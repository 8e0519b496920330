#pragma once

#include "ViewModels/InfrastructureViewModel.h"
#include "ViewModels/WizardViewModel.h"

#include <functional>
#include <string>

class ProjectStore;
class UpdateController;

// What every main window works with: the one project store, the services behind its screens
// and the application's window commands. The application makes one for the process; tests
// make their own with fakes.
struct ShellContext
{
    ProjectStore *store = nullptr;
    // Deletes a project's credentials from the keychain; a missing item is no failure. Throws
    // the keychain's error.
    std::function<void(const std::string &credentialKeychainID)> removeCredentials;
    // What each workspace's open-project model rescans with.
    InfrastructureViewModel::Services viewModelServices
        = InfrastructureViewModel::Services::standard();
    // What the new-project sheet tests connections and scans with.
    WizardViewModel::Services wizardServices = WizardViewModel::Services::standard();
    // The update state the sidebar and the settings window show; never null.
    UpdateController *updates = nullptr;
    // Brings up the one settings window, and the one "Software Update" window.
    std::function<void()> openSettings;
    std::function<void()> openSoftwareUpdate;
};
