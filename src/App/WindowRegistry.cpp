/*
 * Creates the application's windows, finds them again and raises them. Main windows and the
 * settings window have no parent and delete themselves on closing, so they are held through
 * QPointer, which turns null at that moment; each method relies on this to tell open from closed.
 * The constructor puts commands into the shared ShellContext, through which screens reach the same
 * methods as the menus.
 */
#include "App/WindowRegistry.h"

#include "App/MainWindow.h"
#include "App/ShellContext.h"
#include "DesignSystem/ToQString.h"
#include "ViewModels/UpdateController.h"
#include "Views/CheckForUpdatesCommand.h"
#include "Views/SettingsView.h"
#include "Views/SoftwareUpdateView.h"

#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

namespace {

// A window that closes on Escape, as every dialog does.
void closeOnEscape(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

} // namespace

WindowRegistry::WindowRegistry(ShellContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // Both commands capture this registry, so they may be called only while it lives.
    m_context.openSettings = [this] { showSettings(); };
    m_context.openSoftwareUpdate = [this] { showSoftwareUpdate(); };
}

WindowRegistry::~WindowRegistry()
{
    // Nothing else owns these windows. Those closed earlier are null by now, and deleting null
    // does nothing.
    for (const QPointer<MainWindow> &window : m_mainWindows)
        delete window.data();
    delete m_settings.data();
}

MainWindow *WindowRegistry::openMainWindow()
{
    auto *window = new MainWindow(*this);
    // Entries of closed windows are swept out whenever a new one opens; until then mainWindows()
    // skips them.
    m_mainWindows.removeAll(nullptr);
    m_mainWindows.append(window);
    window->show();
    bringToFront(window);
    return window;
}

QList<MainWindow *> WindowRegistry::mainWindows() const
{
    QList<MainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_mainWindows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

QWidget *WindowRegistry::showSettings()
{
    // Null before the first call and again after each closing, so a closed settings window is
    // built anew.
    if (!m_settings) {
        auto *view = new SettingsView(*m_context.updates);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(QStringLiteral("Settings"));
        closeOnEscape(view);
        connect(view, &SettingsView::checkNowRequested, this,
            [] { CheckForUpdatesCommand::trigger(); });
        m_settings = view;
    }
    m_settings->show();
    bringToFront(m_settings);
    return m_settings;
}

QWidget *WindowRegistry::showSoftwareUpdate()
{
    return SoftwareUpdateView::openWindow();
}

void WindowRegistry::showAbout(QWidget *parent)
{
    const auto version = m_context.updates->currentVersion();
    auto *about = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Nimbrel"),
        QStringLiteral("Nimbrel\nVersion ")
            + (version ? toQString(*version) : QStringLiteral("development build")),
        QMessageBox::Ok, parent);
    about->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text keeps the version from being read as markup and shows the "\n" as a line break.
    about->setTextFormat(Qt::PlainText);
    // open() returns at once, unlike exec(), so the box has to live on the heap and delete itself
    // when closed.
    about->open();
}

void WindowRegistry::quit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void WindowRegistry::bringToFront(QWidget *window)
{
    // Only the minimized bit is cleared: a window that is both maximized and minimized comes back
    // maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}
