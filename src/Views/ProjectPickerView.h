#pragma once

#include "Models/Project.h"
#include "Views/ProjectCard.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class NewProjectCard;
class QLabel;
class QScrollArea;

// The grid of project cards, newest first, then the new-project card. Cards are made as
// their row scrolls into view, so a long list costs what the visible part costs.
class ProjectGrid : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectGrid(QScrollArea *scrollArea);

    void setProjects(std::vector<std::shared_ptr<Project>> projects);
    const std::vector<std::shared_ptr<Project>> &projects() const { return m_projects; }

    // The card of a project, when its row has been in view.
    ProjectCard *cardFor(const Project *project) const;
    NewProjectCard *newProjectCard() const { return m_newProjectCard; }

    // Columns at least 220 wide, 16 apart, as many as the width takes.
    static int columnCount(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void projectActivated(const std::shared_ptr<Project> &project);
    void deleteRequested(const std::shared_ptr<Project> &project);
    void newProjectRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the cards of the rows in view (and one beyond) and places every card made.
    void layoutCards();
    QRect cellRect(std::size_t index) const;

    QScrollArea *m_scrollArea;
    std::shared_ptr<const ProjectCard::Metrics> m_metrics;
    std::vector<std::shared_ptr<Project>> m_projects;
    std::map<const Project *, ProjectCard *> m_cards;
    NewProjectCard *m_newProjectCard;
};

// The project list: the header with the number of projects, and the scrolling grid.
class ProjectPickerView : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectPickerView(QWidget *parent = nullptr);

    void setProjects(std::vector<std::shared_ptr<Project>> projects);
    ProjectGrid *grid() const { return m_grid; }
    QString headerText() const;

Q_SIGNALS:
    void projectActivated(const std::shared_ptr<Project> &project);
    void deleteRequested(const std::shared_ptr<Project> &project);
    void newProjectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_dot;
    QLabel *m_count;
    QScrollArea *m_scrollArea;
    ProjectGrid *m_grid;
};
