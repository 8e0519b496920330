#pragma once

#include <QWidget>

class DSButton;

// The screen of an empty store: the logo, a line about what Nimbrel does, and the button that
// starts the first project.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeView(QWidget *parent = nullptr);

    DSButton *newProjectButton() const { return m_newProject; }

Q_SIGNALS:
    void newProjectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_tile;
    DSButton *m_newProject;
};
