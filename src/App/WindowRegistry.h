#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class MainWindow;
class QWidget;
struct ShellContext;

// The application's windows: any number of main windows over the one store, one settings
// window and one "Software Update" window, each raised when asked for again. It also runs the
// window commands of the menus.
class WindowRegistry : public QObject
{
    Q_OBJECT

public:
    // Takes over the context's window commands (openSettings, openSoftwareUpdate).
    explicit WindowRegistry(ShellContext &context, QObject *parent = nullptr);
    ~WindowRegistry() override;

    ShellContext &context() const { return m_context; }

    // A new main window on the project list (or the welcome screen), shown and in front.
    MainWindow *openMainWindow();
    QList<MainWindow *> mainWindows() const;

    // The one settings window, made when missing, shown and brought to the front.
    QWidget *showSettings();
    // The one "Software Update" window, likewise.
    QWidget *showSoftwareUpdate();
    QWidget *settingsWindow() const { return m_settings; }

    void showAbout(QWidget *parent);
    // Closes every window and ends the application.
    void quit();

    // Brings a window to the front of the desktop.
    static void bringToFront(QWidget *window);

private:
    ShellContext &m_context;
    QList<QPointer<MainWindow>> m_mainWindows;
    QPointer<QWidget> m_settings;
};
