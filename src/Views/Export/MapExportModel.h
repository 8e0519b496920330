#pragma once

#include "Views/Export/MapExport.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

class InfrastructureMapModel;

// What the map's Export menu does, without a display. A chosen format is made into bytes on a
// worker, from the graph or layout on screen at that moment and the project's name read then;
// the save dialog is asked for a location (saveLocationRequested), and the bytes are written
// there on a worker, atomically. The menu shows that it is busy while the bytes are made or
// written, and takes no other export meanwhile. A failed write ends in failure() with the text
// of the error, which names the file and why.
//
// The workers hold copies of what they need, never the model: a model destroyed mid-export
// (its window closed) drops the result, while a write already confirmed in the dialog still
// completes. Main thread only.
class MapExportModel : public QObject
{
    Q_OBJECT

public:
    // What an export calls on, on a worker thread. Tests hand in fakes.
    struct Services
    {
        // The file's bytes, or nothing to export (MapExport::contents).
        std::function<std::optional<QByteArray>(MapExportFormat, const MapExport::Source &)>
            contents;
        // Replaces the file atomically; throws an error that says which file and why
        // (ExportFile::write).
        std::function<void(const std::string &path, const QByteArray &bytes)> write;

        static Services standard();
    };

    enum class Phase {
        idle,
        making, // the bytes are being made
        choosingLocation, // the save dialog is open
        writing,
    };

    // What the save dialog offers.
    struct SaveRequest
    {
        MapExportFormat format;
        // The project's name with the format's suffix ("prod.pdf", "prod-cloudformation.yaml").
        std::string proposedName;
        // The dialog's one file type ("PDF document (*.pdf)") and the extension it adds to a
        // name typed without one ("pdf").
        std::string filter;
        std::string extension;
    };

    explicit MapExportModel(const InfrastructureMapModel &map,
        Services services = Services::standard(), QObject *parent = nullptr);
    ~MapExportModel() override;

    Phase phase() const { return m_phase; }
    // The menu shows this and takes no export while it holds.
    bool isBusy() const { return m_phase != Phase::idle; }
    // The text of the last export that failed; cleared when the next one starts.
    const std::optional<std::string> &failure() const { return m_failure; }

    // A menu entry was chosen. Does nothing while busy, and for a template while the project
    // has no graph. When the bytes are made the save dialog is asked for a location, unless
    // there was nothing to export (a layout without nodes).
    void exportAs(MapExportFormat format);
    // The dialog's answers: the file the user chose, or a cancel (nothing is written).
    void saveTo(const std::string &path);
    void cancelSave();

Q_SIGNALS:
    void phaseChanged();
    void saveLocationRequested(const MapExportModel::SaveRequest &request);
    // The export ended in failure(), which the screen shows.
    void failed();

private:
    void setPhase(Phase phase);
    void fail(std::string text);
    void contentsMade(std::optional<QByteArray> bytes, std::optional<std::string> error);

    const InfrastructureMapModel &m_map;
    Services m_services;
    Phase m_phase = Phase::idle;
    std::optional<std::string> m_failure;
    // The export under way: what the dialog is offered, and the bytes it will write.
    SaveRequest m_request {};
    QByteArray m_bytes;
};
