#pragma once

#include <functional>
#include <string>

class QApplication;
class QObject;

// The application entry: the process-wide look, the one instance per store, the project
// store, the windows and the launch steps.
class NimbrelApp
{
public:
    static int main(int argc, char **argv);

    // The application's and its maker's name, which place the defaults and the project store:
    // every process that shares them with the app (its developer tools too) sets them here.
    static void setApplicationIdentity();

    // Fusion with a complete dark palette. Nimbrel always looks dark, whatever the desktop
    // theme, so this runs before the first window exists; running it again changes nothing.
    static void applyDarkAppearance(QApplication &app);

    // Checks every page of the store on a worker thread; `onDamage` gets the sentence to show
    // when a page is damaged, on the thread of `context`, unless `context` is gone by then.
    static void checkStoreInBackground(const std::string &storePath, QObject *context,
        std::function<void(const std::string &damage)> onDamage);
};
