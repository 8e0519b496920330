#pragma once

class QApplication;
class QMainWindow;

// The application entry: sets up the process-wide look and opens the main window.
class NimbrelApp
{
public:
    static int main(int argc, char **argv);

    // Fusion with a complete dark palette. Nimbrel always looks dark, whatever the desktop
    // theme, so this runs before the first window exists.
    static void applyDarkAppearance(QApplication &app);

    // A new main window of the default size; each one keeps its own selection and workspace.
    static QMainWindow *makeMainWindow();
};
