#pragma once

#include <functional>

// Runs the launch steps, once, when launching has finished.
class AppDelegate
{
public:
    AppDelegate() = delete;

    struct LaunchSteps
    {
        // The six font faces of the application's resources, before the first window.
        std::function<void()> registerFonts;
        // The keyring items of the retired AI sign-in service.
        std::function<void()> removeLegacyOAuthTokens;
        // The application's windows in front (the first main window opens here).
        std::function<void()> activate;
        // The dark appearance for every window, whatever the desktop's theme.
        std::function<void()> applyDarkAppearance;
        // The quiet update check, when one is due.
        std::function<void()> checkOnLaunchIfDue;
    };

    // Runs the steps in their order. A step that fails is passed over with a diagnostic line:
    // nothing at launch reports to the user or stops the launch.
    static void applicationDidFinishLaunching(const LaunchSteps &steps);
};
