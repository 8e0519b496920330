/*
 * Builds the menu action and runs what it triggers: the shared controller's check, started before
 * the update window opens.
 */
#include "Views/CheckForUpdatesCommand.h"

#include "ViewModels/UpdateController.h"
#include "Views/SoftwareUpdateView.h"

#include <QAction>

QAction *CheckForUpdatesCommand::makeAction(QObject *parent)
{
    auto *action = new QAction(QStringLiteral("Check for Updates…"), parent);
    action->setMenuRole(QAction::ApplicationSpecificRole);
    // With the action as context, the connection ends with it.
    QObject::connect(action, &QAction::triggered, action, [] { trigger(); });
    return action;
}

void CheckForUpdatesCommand::trigger()
{
    UpdateController::shared().check(false);
    SoftwareUpdateView::openWindow();
}
