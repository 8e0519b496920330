#pragma once

class QApplication;

// The application entry: the process-wide look, the one instance per store, the project
// store, the windows and the launch steps.
class NimbrelApp
{
public:
    static int main(int argc, char **argv);

    // Fusion with a complete dark palette. Nimbrel always looks dark, whatever the desktop
    // theme, so this runs before the first window exists; running it again changes nothing.
    static void applyDarkAppearance(QApplication &app);
};
