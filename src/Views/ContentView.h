#pragma once

#include "Models/Project.h"
#include "Views/RootScreen.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class MainView;
class ProjectPickerView;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;
class WelcomeView;
struct ShellContext;

// The content of a main window: the workspace of the window's selected project, else the
// welcome screen when the store holds no project, else the project list; above it the
// window's toolbar. Every window has its own selection over the one store and follows the
// projects created and deleted in any window.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    explicit ContentView(ShellContext &context, QWidget *parent = nullptr);
    ~ContentView() override;

    RootScreen screen() const;
    // The title the window shows: the open project's name, else "Nimbrel".
    QString title() const;

    const std::shared_ptr<Project> &selectedProject() const { return m_selectedProject; }
    // Opens the project's workspace, or goes back to the list (or the welcome screen) for
    // none. A different project always gets a new workspace, with nothing highlighted or
    // selected; the same project keeps the one it has.
    void setSelectedProject(std::shared_ptr<Project> project);

    // Presents the new-project sheet over the window: the welcome screen's button, the
    // new-project card and the toolbar's "New Project" all come here.
    void presentNewProjectSheet();
    // The sheet (a WizardView) while it is open.
    QDialog *newProjectSheet() const { return m_wizard; }

    // Asks first; then deletes the project's credentials from the keychain and the project
    // from the store. When the credentials cannot be deleted the project stays and the user
    // is told why.
    void deleteProject(const std::shared_ptr<Project> &project);

    ShellContext &context() const { return m_context; }
    // The screens, once they have been shown.
    WelcomeView *welcomeView() const { return m_welcome; }
    ProjectPickerView *projectPicker() const { return m_picker; }
    MainView *workspace() const { return m_workspace; }
    QToolButton *allProjectsButton() const { return m_allProjects; }
    QToolButton *newProjectButton() const { return m_newProject; }

Q_SIGNALS:
    void titleChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void projectsChanged();
    void showScreen();
    WelcomeView *welcome();
    ProjectPickerView *picker();
    void removeConfirmed(const std::shared_ptr<Project> &project);
    void showError(const QString &text, const QString &detail);

    ShellContext &m_context;
    std::shared_ptr<Project> m_selectedProject;

    QWidget *m_toolbar;
    QHBoxLayout *m_statusSlot;
    QHBoxLayout *m_workspaceActions;
    QToolButton *m_allProjects;
    QToolButton *m_newProject;
    QStackedWidget *m_stack;
    WelcomeView *m_welcome = nullptr;
    ProjectPickerView *m_picker = nullptr;
    MainView *m_workspace = nullptr;
    QPointer<QDialog> m_wizard;
};
