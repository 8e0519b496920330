#pragma once

// The one screen a main window shows.
enum class RootScreen {
    workspace,
    welcome,
    projectList,
};

// The workspace while a project is selected; else the welcome screen for an empty store; else
// the project list.
constexpr RootScreen chooseRootScreen(bool projectSelected, bool storeIsEmpty)
{
    if (projectSelected)
        return RootScreen::workspace;
    return storeIsEmpty ? RootScreen::welcome : RootScreen::projectList;
}
