#pragma once

#include "Models/AIAssessment.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;

// One assessment in a sheet of its own size (600 x 680): the title with Refresh, Copy, PDF
// and close; the executive summary; the four pillars as groups that start collapsed, their
// labels counting critical and warning findings; the priority actions by rank. Every text of
// the assessment is shown as plain text. The view changes no model and no store: it closes,
// writes the clipboard, or writes the printout file the user picks.
class AssessmentView : public QDialog
{
    Q_OBJECT

public:
    // One pillar's disclosure group.
    class PillarGroup : public QWidget
    {
    public:
        PillarGroup(const QString &title, const char *symbol, const QColor &color,
            const AIAssessment::AssessmentSection &section, QWidget *parent);

        QString title() const { return m_title; }
        QAbstractButton *header() const { return m_header; }
        bool isExpanded() const;
        void setExpanded(bool expanded);
        // The badges on the label, in order: (count, severity).
        std::vector<std::pair<int, AIAssessment::Finding::Severity>> badges() const;
        QWidget *content() const { return m_content; }

    private:
        QString m_title;
        QAbstractButton *m_header;
        QWidget *m_content;
    };

    // Without `onRefresh` the header has no Refresh button.
    AssessmentView(AIAssessment assessment, std::string projectName,
        std::function<void()> onRefresh = {}, QWidget *parent = nullptr);
    ~AssessmentView() override;

    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 680;
    static constexpr int copiedFeedbackMilliseconds = 2000;

    const AIAssessment &assessment() const { return m_assessment; }
    const std::string &projectName() const { return m_projectName; }

    // The text Copy and PDF use.
    std::string formatAsText() const;
    // Puts the text on the clipboard and shows "Copied" for 2 seconds; each press schedules
    // its own return to "Copy".
    void copyToClipboard();
    // Opens a save dialog of its own (not bound to the sheet) for "<project>-assessment.pdf";
    // the printout is of the assessment as it is now, and is written even if the sheet has
    // closed meanwhile. A failed write says why.
    void exportPDF();
    bool copiedFeedback() const { return m_copiedFeedback; }

    // The parts, for tests: Refresh is null without a refresh action.
    QAbstractButton *refreshButton() const { return m_refreshButton; }
    QAbstractButton *copyButton() const { return m_copyButton; }
    QAbstractButton *pdfButton() const { return m_pdfButton; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    const std::vector<PillarGroup *> &pillarGroups() const { return m_pillars; }
    // The texts of the priority action rows, in the order shown: ("#<rank>", action).
    std::vector<std::pair<QString, QString>> shownActions() const;

Q_SIGNALS:
    void copiedFeedbackChanged(bool copied);

private:
    QWidget *makeHeader();
    QWidget *makeSummary(QWidget *parent);
    QWidget *makePriorityActions(QWidget *parent);
    void setCopiedFeedback(bool copied);

    AIAssessment m_assessment;
    std::string m_projectName;
    std::function<void()> m_onRefresh;
    bool m_copiedFeedback = false;
    QAbstractButton *m_refreshButton = nullptr;
    QAbstractButton *m_copyButton = nullptr;
    QAbstractButton *m_pdfButton = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    std::vector<PillarGroup *> m_pillars;
    std::vector<std::pair<QLabel *, QLabel *>> m_actionRows;
};
