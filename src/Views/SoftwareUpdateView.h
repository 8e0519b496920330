#pragma once

#include "ViewModels/UpdateController.h"
#include "Views/ReleaseNotesText.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DSPlainText;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextDocument;
class QWidget;

// The "Software Update" window: what the shared update controller is doing or has found, the
// release notes of an offered release, the download's progress and the buttons of each state.
// It keeps no state of its own and starts nothing when it opens; closing it changes nothing.
class SoftwareUpdateView : public QDialog
{
    Q_OBJECT

public:
    using State = UpdateController::State;

    struct Button
    {
        enum class Action { close, install, cancelDownload, tryAgain };
        QString title;
        Action action;
        // Return presses the default button; Escape the cancel button.
        bool isDefault = false;
        bool isCancel = false;
        // Filled with the accent colour.
        bool accent = false;

        bool operator==(const Button &) const = default;
    };

    explicit SoftwareUpdateView(
        UpdateController &controller = UpdateController::shared(), QWidget *parent = nullptr);

    // The one update window: opened, or brought to the front when it is open.
    static SoftwareUpdateView *openWindow();

    // What the window shows for a state; `currentVersion` is the running version, none for a
    // development build.
    static QString title(const State &state);
    static QString subtitle(const State &state, const std::optional<std::string> &currentVersion);
    static double fraction(std::int64_t downloaded, std::int64_t total);
    static QString progressLabel(std::int64_t downloaded, std::int64_t total);
    static std::vector<Button> buttons(const State &state);
    // Whether the release notes box is shown.
    static bool showsNotes(const State &state);
    // The notes typeset for the notes box, in its font and colour.
    static void fillNotes(
        QTextDocument &document, const std::vector<ReleaseNotesText::Span> &spans);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshProgress();
    void rebuildButtons();
    void press(Button::Action action);
    void placeKeyboardFocus();

    UpdateController &m_controller;
    QLabel *m_title = nullptr;
    DSPlainText *m_subtitle = nullptr;
    QTextBrowser *m_notes = nullptr;
    QWidget *m_download = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QWidget *m_spinner = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    std::vector<std::pair<Button, QPushButton *>> m_buttons;
    std::optional<UpdateManifest> m_notesRelease;
};
