#pragma once

#include <QMainWindow>

class ContentView;
class WindowRegistry;

// A main window: the "Nimbrel" and File menus over the window's ContentView. Each window has
// its own selection; closing it forgets which project it showed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(WindowRegistry &registry, QWidget *parent = nullptr);

    ContentView *contentView() const { return m_content; }

    // The default size of a new window.
    static constexpr QSize defaultSize {1200, 800};

private:
    ContentView *m_content;
};
