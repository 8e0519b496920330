#pragma once

class QAction;
class QObject;

// The "Check for Updates…" menu item: a check that reports its errors, then the update window
// (opened, or brought to the front). While a check, a download or an installation runs, the
// check changes nothing and the window shows what runs. No shortcut; never disabled.
class CheckForUpdatesCommand
{
public:
    CheckForUpdatesCommand() = delete;

    static QAction *makeAction(QObject *parent);

    // What choosing it does, also the settings window's "Check Now".
    static void trigger();
};
