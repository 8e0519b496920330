#pragma once

#include "Models/Project.h"

#include <QWidget>

#include <memory>

class DSPill;
class HoverHighlight;
class QHBoxLayout;

// One project in the project list: its initial, name, creation date and pills. A click, Return
// or Space opens it; its context menu deletes it. Follows the project's changes.
class ProjectCard : public QWidget
{
    Q_OBJECT

public:
    // The fonts and rows every card shares, worked out once for a list: asking the font
    // database for each card, or at each paint, would cost more than the cards themselves.
    struct Metrics
    {
        QFont badge;
        QFont name;
        QFont account;
        qreal nameTop;
        qreal accountTop;
        qreal pillsTop;
        // The height of every card, and of the new-project card.
        int height;

        static std::shared_ptr<const Metrics> make();
    };

    ProjectCard(std::shared_ptr<Project> project, std::shared_ptr<const Metrics> metrics,
        QWidget *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placePills();

    std::shared_ptr<Project> m_project;
    std::shared_ptr<const Metrics> m_metrics;
    HoverHighlight *m_hover;
    QWidget *m_pillRow;
    QHBoxLayout *m_pillLayout;
    DSPill *m_regionPill;
    DSPill *m_scannedPill;
    bool m_pressed = false;
};
