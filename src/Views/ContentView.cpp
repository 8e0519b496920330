/*
 * Switches one window between the welcome screen, the project list and a project's workspace, and
 * runs the dialogs that create and delete projects. The selected project and the store decide the
 * screen; showScreen brings the stack in line with them and has to run after either changes.
 * setSelectedProject is the one place that replaces the workspace, so the pointer to it is set
 * exactly while a project is selected. A workspace lends its status item and rescan button to the
 * toolbar and gets them back before it goes. Dialogs open without blocking, and their answers
 * arrive through signals.
 */
#include "Views/ContentView.h"

#include "App/ShellContext.h"
#include "DesignSystem/Color.h"
#include "DesignSystem/DSPaintedPanel.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"
#include "Platform/ProjectStore.h"
#include "Views/MainView.h"
#include "Views/ProjectPickerView.h"
#include "Views/WelcomeView.h"
#include "Views/Wizard/WizardView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString quoted(const std::string &name)
{
    return QStringLiteral("\u201c") + toQString(name) + QStringLiteral("\u201d");
}

// The symbol is drawn once, in the parent's text colour and at its pixel ratio at the time of the
// call.
QToolButton *toolbarButton(const QString &text, std::string_view symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(QIcon(DSSymbol::pixmap(
        symbol, 13, parent->palette().color(QPalette::ButtonText), parent->devicePixelRatioF())));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ContentView::ContentView(ShellContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    // The window toolbar's strip, on the window's background to its edges.
    , m_toolbar(new DSPaintedPanel(
          [](QPainter &painter, const QRectF &rect) {
              painter.fillRect(rect, Color::dsBg);
              painter.fillRect(QRectF(0, rect.height() - 1, rect.width(), 1), Color::dsLine);
          },
          this))
    , m_stack(new QStackedWidget(this))
{
    auto *toolbarLayout = new QHBoxLayout(m_toolbar);
    // One pixel more below than above leaves room for the line painted along the bottom edge.
    toolbarLayout->setContentsMargins(12, 6, 12, 7);
    toolbarLayout->setSpacing(6);
    // Both slots start empty; setSelectedProject puts the workspace's own widgets into them.
    m_statusSlot = new QHBoxLayout;
    m_workspaceActions = new QHBoxLayout;
    m_allProjects = toolbarButton(QStringLiteral("All Projects"), "chevron.left", m_toolbar);
    m_newProject = toolbarButton(QStringLiteral("New Project"), "plus", m_toolbar);
    // Equal stretches on either side keep the status item in the middle of the space the buttons
    // leave.
    toolbarLayout->addStretch(1);
    toolbarLayout->addLayout(m_statusSlot);
    toolbarLayout->addStretch(1);
    toolbarLayout->addLayout(m_workspaceActions);
    toolbarLayout->addWidget(m_allProjects);
    toolbarLayout->addWidget(m_newProject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_stack, 1);

    connect(m_allProjects, &QToolButton::clicked, this, [this] { setSelectedProject(nullptr); });
    connect(m_newProject, &QToolButton::clicked, this, &ContentView::presentNewProjectSheet);
    connect(m_context.store, &ProjectStore::projectsChanged, this, &ContentView::projectsChanged);

    if (m_picker != nullptr)
        m_picker->setProjects(m_context.store->projects());
    showScreen();
}

// While a workspace is open, two of its widgets are children of the toolbar, so the workspace must
// not outlive it. With no workspace the delete does nothing.
ContentView::~ContentView()
{
    // Before the toolbar, which holds the workspace's items.
    delete m_workspace;
}

// Worked out anew on each call rather than stored, so it can't fall out of step with the selection
// or the store.
RootScreen ContentView::screen() const
{
    return chooseRootScreen(m_selectedProject != nullptr, m_context.store->projects().empty());
}

QString ContentView::title() const
{
    return m_selectedProject ? toQString(m_selectedProject->name()) : QStringLiteral("Nimbrel");
}

// Replaces the workspace in a fixed order: stop following the old project's name, take the new
// project, return the borrowed toolbar widgets, drop the old workspace, build the new one, and
// only then choose the screen and announce the title.
void ContentView::setSelectedProject(std::shared_ptr<Project> project)
{
    // Compared by pointer. Clearing an empty selection also ends here, without a titleChanged.
    if (project == m_selectedProject)
        return;
    // Without this, renaming a project that is no longer open would still announce a new title,
    // and opening it again would announce each rename twice.
    if (m_selectedProject)
        disconnect(m_selectedProject.get(), &Project::nameChanged, this, nullptr);
    m_selectedProject = std::move(project);
    if (m_selectedProject)
        connect(m_selectedProject.get(), &Project::nameChanged, this, &ContentView::titleChanged);

    if (m_workspace != nullptr) {
        // The toolbar gives the workspace its items back, so they go together whenever it goes.
        for (QWidget *item :
            {static_cast<QWidget *>(m_workspace->rescanButton()), m_workspace->statusItem()}) {
            item->hide();
            item->setParent(m_workspace);
        }
        // The stack stays the parent of a removed widget, so the deferred delete below is what
        // ends the workspace.
        m_stack->removeWidget(m_workspace);
        // Later: the request may come from inside the workspace.
        m_workspace->hide();
        m_workspace->deleteLater();
        // Cleared at once although the deletion waits for the event loop, so that neither
        // showScreen nor the destructor uses the old workspace.
        m_workspace = nullptr;
    }
    if (m_selectedProject) {
        m_workspace = new MainView(m_selectedProject, m_context, m_stack);
        m_stack->addWidget(m_workspace);
        m_statusSlot->addWidget(m_workspace->statusItem());
        m_workspaceActions->addWidget(m_workspace->rescanButton());
        m_workspace->statusItem()->show();
        m_workspace->rescanButton()->show();
    }
    // Needs the new workspace in place, since showing the workspace screen makes m_workspace the
    // current widget.
    showScreen();
    Q_EMIT titleChanged();
}

// Runs for projects added as well as deleted: the first project in an empty store has to replace
// the welcome screen, and the last one deleted has to bring it back.
void ContentView::projectsChanged()
{
    // A project deleted in any window closes its workspace in every window.
    if (m_selectedProject && m_selectedProject->isDeleted())
        setSelectedProject(nullptr);
    // The list is updated even while another screen covers it, so it is current when the user
    // returns.
    if (m_picker != nullptr)
        m_picker->setProjects(m_context.store->projects());
    showScreen();
}

void ContentView::showScreen()
{
    const RootScreen shown = screen();
    // Outside a workspace there is nothing to go back from.
    m_allProjects->setVisible(shown == RootScreen::workspace);
    switch (shown) {
    case RootScreen::workspace:
        m_stack->setCurrentWidget(m_workspace);
        break;
    case RootScreen::welcome:
        m_stack->setCurrentWidget(welcome());
        break;
    case RootScreen::projectList:
        m_stack->setCurrentWidget(picker());
        break;
    }
}

WelcomeView *ContentView::welcome()
{
    // Each screen is made the first time it is shown: a window that opens on the list never
    // builds the welcome screen.
    if (m_welcome == nullptr) {
        m_welcome = new WelcomeView(m_stack);
        m_stack->addWidget(m_welcome);
        connect(m_welcome, &WelcomeView::newProjectRequested, this,
            &ContentView::presentNewProjectSheet);
    }
    return m_welcome;
}

ProjectPickerView *ContentView::picker()
{
    if (m_picker == nullptr) {
        m_picker = new ProjectPickerView(m_stack);
        m_stack->addWidget(m_picker);
        connect(m_picker, &ProjectPickerView::newProjectRequested, this,
            &ContentView::presentNewProjectSheet);
        connect(m_picker, &ProjectPickerView::projectActivated, this,
            [this](const std::shared_ptr<Project> &project) { setSelectedProject(project); });
        connect(m_picker, &ProjectPickerView::deleteRequested, this, &ContentView::deleteProject);
        // A picker made late has missed the earlier projectsChanged signals, so it starts with the
        // store's present list.
        m_picker->setProjects(m_context.store->projects());
    }
    return m_picker;
}

// The pointer to the sheet clears itself when the closed sheet is deleted, which is what lets the
// next request make a new one.
void ContentView::presentNewProjectSheet()
{
    // One sheet at a time; asked again, the open one stays.
    if (m_wizard) {
        m_wizard->raise();
        return;
    }
    auto *sheet = new WizardView(*m_context.store, this, m_context.wizardServices);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // "Done" opens the new project's workspace, in place of whatever this window showed.
    connect(sheet, &WizardView::projectChosen, this,
        [this](const std::shared_ptr<Project> &project) { setSelectedProject(project); });
    m_wizard = sheet;
    sheet->open();
}

// Only asks; the deletion happens in removeConfirmed once the question is answered. An already
// deleted project brings up no question.
void ContentView::deleteProject(const std::shared_ptr<Project> &project)
{
    if (!project || project->isDeleted())
        return;
    auto *confirmation = new QMessageBox(this);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setWindowModality(Qt::WindowModal);
    confirmation->setIcon(QMessageBox::Warning);
    confirmation->setWindowTitle(QStringLiteral("Delete Project"));
    confirmation->setTextFormat(Qt::PlainText);
    confirmation->setText(QStringLiteral("Delete %1? Its saved credentials are removed too.")
                              .arg(quoted(project->name())));
    QPushButton *remove
        = confirmation->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = confirmation->addButton(QMessageBox::Cancel);
    // A slip of the Return key keeps the project.
    confirmation->setDefaultButton(cancel);
    confirmation->setEscapeButton(cancel);
    // The captured pointer keeps the project alive while the question is open. The clicked button
    // is compared, not the result code, because Delete is a custom button without a standard code
    // of its own.
    connect(confirmation, &QMessageBox::finished, this, [this, confirmation, remove, project] {
        if (confirmation->clickedButton() == remove)
            removeConfirmed(project);
    });
    confirmation->open();
}

// Checks the project again, because the question doesn't block and the store may have changed
// behind it. The project leaves the store only after its credentials are gone.
void ContentView::removeConfirmed(const std::shared_ptr<Project> &project)
{
    // Deleted in another window while this one asked.
    if (project->isDeleted())
        return;
    try {
        // First the secret: once the project is gone nothing could reach its keyring item.
        m_context.removeCredentials(project->credentialKeychainID());
    } catch (const std::exception &error) {
        showError(QStringLiteral("%1 was not deleted.").arg(quoted(project->name())),
            QStringLiteral("Its credentials could not be removed from the keyring: %1")
                .arg(QString::fromUtf8(error.what())));
        // The project stays in the store and keeps its credential identifier, so the user can try
        // the deletion again.
        return;
    }
    try {
        m_context.store->remove(project);
    } catch (const std::exception &error) {
        showError(QStringLiteral("%1 was not deleted.").arg(quoted(project->name())),
            QString::fromUtf8(error.what()));
        return;
    }
    // Does nothing when projectsChanged has already closed this workspace.
    if (m_selectedProject == project)
        setSelectedProject(nullptr);
}

void ContentView::showError(const QString &text, const QString &detail)
{
    // Opened without blocking, so the caller continues at once; the box deletes itself when
    // closed.
    auto *alert = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Nimbrel"), QString(), QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The detail comes from the keyring or the store: plain text, like the name.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(text + QStringLiteral("\n\n") + detail);
    alert->open();
}

void ContentView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Color::dsBg);
}
