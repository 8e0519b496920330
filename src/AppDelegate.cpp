/*
 * Runs the launch steps one after another from a fixed table, each in its own try block so that
 * one failure leaves the rest to run.
 */
#include "AppDelegate.h"

#include "Platform/Diagnostics.h"

#include <exception>
#include <string>

void AppDelegate::applicationDidFinishLaunching(const LaunchSteps &steps)
{
    // The text completes the diagnostic line, as in "could not register the fonts: ...".
    const std::pair<const char *, const std::function<void()> *> ordered[] = {
        {"register the fonts", &steps.registerFonts},
        {"remove the retired sign-in items", &steps.removeLegacyOAuthTokens},
        {"bring the windows to the front", &steps.activate},
        {"apply the dark appearance", &steps.applyDarkAppearance},
        {"check for updates", &steps.checkOnLaunchIfDue},
    };
    for (const auto &[name, step] : ordered) {
        // An empty step is skipped; calling it would throw std::bad_function_call.
        if (!*step)
            continue;
        try {
            (*step)();
        } catch (const std::exception &error) {
            Diagnostics::printLine(std::string("[Launch] could not ") + name + ": " + error.what());
        }
    }
}
