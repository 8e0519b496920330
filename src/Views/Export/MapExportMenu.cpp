/*
 * Puts the export model behind a button: a menu entry starts an export, and the model's signals
 * then drive what the user sees. A phase change updates the label, the spinner and the enabled
 * state; a request for a location opens the save dialog, whose answer or cancellation goes back to
 * the model; a failure fills the alert card. The folder last saved to is shared by the menus of
 * the whole process and forgotten when it ends.
 */
#include "Views/Export/MapExportMenu.h"

#include "DesignSystem/DSAlertModifier.h"
#include "DesignSystem/DSGhostButtonStyle.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/ToQString.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

namespace {

const QString idleText = QStringLiteral("Export");
const QString busyText = QStringLiteral("Exporting…");

// The folder of the last export saved in this run; the dialog opens there.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

MapExportMenu::MapExportMenu(
    const InfrastructureMapModel &map, MapExportModel::Services services, QWidget *parent)
    : SpinnerButton(idleText, DSGhostButtonStyle(DSGhostButtonStyle::Size::sm), parent)
    , m_model(new MapExportModel(map, std::move(services), this))
    , m_menu(new QMenu(this))
    , m_alert(dsAlert(this))
{
    setSymbol("square.and.arrow.up", 11);
    // Set apart from the label, so the accessible name stays "Export" while the label says
    // "Exporting…".
    setAccessibleName(idleText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    const QColor iconTint = m_menu->palette().color(QPalette::Text);
    const auto formats = MapExport::formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const MapExportFormatInfo &info = formats[i];
        // Menu texts take "&" as a mnemonic mark; none of these has one.
        QAction *action = m_menu->addAction(
            QIcon(DSSymbol::pixmap(info.symbolName, 13, iconTint, devicePixelRatioF())),
            toQString(info.title));
        const MapExportFormat format = info.format;
        connect(
            action, &QAction::triggered, m_model, [this, format] { m_model->exportAs(format); });
        // Sets the first entry apart, which relies on the format table starting with the PDF.
        if (i == 0)
            m_menu->addSeparator();
    }

    connect(this, &QAbstractButton::clicked, this, &MapExportMenu::showMenu);
    connect(m_model, &MapExportModel::phaseChanged, this, &MapExportMenu::showPhase);
    connect(m_model, &MapExportModel::saveLocationRequested, this, &MapExportMenu::askForLocation);
    connect(m_model, &MapExportModel::failed, this, &MapExportMenu::showFailure);
}

MapExportMenu::~MapExportMenu() = default;

// Falls back to the home folder when the documents folder is not set up or doesn't exist.
QString MapExportMenu::defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void MapExportMenu::showMenu()
{
    // Below the button where the screen has room, else above it, as a pull-down button opens.
    const QSize size = m_menu->sizeHint();
    // Starts at the button's lower edge. With that edge at 1004, a menu 120 high and a screen
    // ending at 1079, 1124 would not fit, so a button 24 high opens it upwards from 980, with its
    // top at 860.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *shown = screen();
        shown != nullptr && at.y() + size.height() > shown->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, 0)) - QPoint(0, size.height());
    m_menu->popup(at);
}

// The label and ring follow the making and writing phases, while the enabled state follows isBusy.
// The enabled state also serves as memory: the focus is noted only on the first busy change and
// returned only on the first idle one.
void MapExportMenu::showPhase()
{
    const MapExportModel::Phase phase = m_model->phase();
    const bool working
        = phase == MapExportModel::Phase::making || phase == MapExportModel::Phase::writing;
    setText(working ? busyText : idleText);
    setSpinning(working);
    const bool busy = m_model->isBusy();
    if (busy && isEnabled()) {
        // Read before the button is disabled, because disabling it moves the focus away.
        m_returnFocus = window()->focusWidget() == this;
        // Remembers whether the focus ring was showing, so that the returning focus looks as it
        // did before.
        m_returnFocusReason = showsFocusRing() ? Qt::OtherFocusReason : Qt::MouseFocusReason;
        setEnabled(false);
        m_focusStandIn = m_returnFocus ? window()->focusWidget() : nullptr;
    } else if (!busy && !isEnabled()) {
        setEnabled(true);
        // Both sides are null when nobody took the focus, and then it returns as well. Any other
        // widget now in focus was chosen meanwhile and keeps it.
        if (m_returnFocus && window()->focusWidget() == m_focusStandIn.data())
            setFocus(m_returnFocusReason);
        m_returnFocus = false;
    }
}

void MapExportMenu::askForLocation(const MapExportModel::SaveRequest &request)
{
    auto *dialog = new QFileDialog(this, toQString(MapExport::info(request.format).title));
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(toQString(request.filter));
    // Added by the dialog when the user types a name without an extension.
    dialog->setDefaultSuffix(toQString(request.extension));
    dialog->setDirectory(lastFolder().isEmpty() ? defaultFolder() : lastFolder());
    dialog->selectFile(toQString(request.proposedName));
    // The folder is remembered once chosen, before it is known whether the write succeeds.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        if (const QString folder = QFileInfo(file).absolutePath(); QFileInfo(folder).isDir())
            lastFolder() = folder;
        m_model->saveTo(file.toStdString());
    });
    // Without this the model would go on waiting for a location after the dialog had closed.
    connect(dialog, &QDialog::rejected, this, [this] { m_model->cancelSave(); });
    dialog->open();
}

void MapExportMenu::showFailure()
{
    if (!m_model->failure())
        return;
    DSAlertContent card;
    card.severity = DSAlertContent::Severity::error;
    card.title = "Export failed";
    card.body = *m_model->failure();
    m_alert->setContent(std::move(card));
    // Taken down and put up again, so that a card still showing from an earlier failure is
    // presented anew.
    m_alert->setPresented(false);
    m_alert->setPresented(true);
}
