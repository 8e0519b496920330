/*
 * Builds a main window around one ContentView, whose title it mirrors, and fills the menu bar.
 * Most of the menu actions call the WindowRegistry, which is captured by reference and must
 * therefore outlive the window; the registry's destructor sees to that by deleting the windows
 * still open.
 */
#include "App/MainWindow.h"

#include "App/WindowRegistry.h"
#include "Views/CheckForUpdatesCommand.h"
#include "Views/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

MainWindow::MainWindow(WindowRegistry &registry, QWidget *parent)
    : QMainWindow(parent)
    , m_content(new ContentView(registry.context(), this))
{
    // Closing frees the window and its content; the registry's QPointer to it then turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(m_content);
    resize(defaultSize);
    setWindowTitle(m_content->title());
    // The signal only reports later changes, so the first title is set separately above.
    connect(m_content, &ContentView::titleChanged, this,
        [this] { setWindowTitle(m_content->title()); });

    // Linux has no application menu: its items lead the first menu of every window.
    QMenu *application = menuBar()->addMenu(QStringLiteral("&Nimbrel"));
    application->addAction(
        QStringLiteral("About Nimbrel"), this, [this, &registry] { registry.showAbout(this); });
    application->addAction(CheckForUpdatesCommand::makeAction(application));
    application->addSeparator();
    QAction *settings = application->addAction(
        QStringLiteral("Settings\u2026"), &registry, &WindowRegistry::showSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    application->addSeparator();
    QAction *quit
        = application->addAction(QStringLiteral("Quit"), &registry, &WindowRegistry::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *newWindow = file->addAction(
        QStringLiteral("New Window"), &registry, [&registry] { registry.openMainWindow(); });
    newWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
}
