/*
 * Takes one export at a time through its phases: making the bytes, choosing a location, writing
 * the file, and back to idle. Making and writing run on worker threads, and their results return
 * through whenFinished, so the phase, the bytes and the failure text change only on the model's
 * side. Between making and writing the bytes wait in the model until saveTo or cancelSave is
 * called. An exception in a worker travels back as text and ends in fail.
 */
#include "Views/Export/MapExportModel.h"

#include "Services/Export/ExportFile.h"
#include "ViewModels/WhenFinished.h"
#include "Views/Map/InfrastructureMapModel.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string_view>
#include <utility>

namespace {

// What a worker hands back: the result, or the text of what went wrong.
template<class T> struct Outcome
{
    // Only a default value when error is set, so the error has to be looked at first.
    T value {};
    std::optional<std::string> error;
};

// Runs the work on the worker and turns a standard exception into its text, so that the
// continuation can read the result without throwing.
template<class Work> auto attempt(Work &&work)
{
    using Value = decltype(work());
    try {
        return Outcome<Value> {work(), std::nullopt};
    } catch (const std::exception &error) {
        return Outcome<Value> {{}, std::string(error.what())};
    }
}

// Takes what follows the last dot: "-cloudformation.yaml" gives "yaml" and ".tf" gives "tf". A
// suffix without a dot is returned whole.
std::string extensionOf(std::string_view suffix)
{
    const std::size_t dot = suffix.rfind('.');
    return std::string(dot == std::string_view::npos ? suffix : suffix.substr(dot + 1));
}

} // namespace

MapExportModel::Services MapExportModel::Services::standard()
{
    return {
        &MapExport::contents,
        [](const std::string &path, const QByteArray &bytes) {
            ExportFile::write(
                path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        },
    };
}

MapExportModel::MapExportModel(
    const InfrastructureMapModel &map, Services services, QObject *parent)
    : QObject(parent)
    , m_map(map)
    , m_services(std::move(services))
{ }

MapExportModel::~MapExportModel() = default;

void MapExportModel::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    // Stored before the signal, so that a slot asking for the phase gets the new one.
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// The text is in place and the phase idle before failed() goes out, because its receiver reads the
// failure and may start another export.
void MapExportModel::fail(std::string text)
{
    m_bytes.clear();
    m_failure = std::move(text);
    setPhase(Phase::idle);
    Q_EMIT failed();
}

void MapExportModel::exportAs(MapExportFormat format)
{
    if (isBusy())
        return;
    const InfrastructureViewModel &viewModel = *m_map.viewModel();
    MapExport::Source source;
    if (format == MapExportFormat::pdf) {
        source.layout = m_map.sharedLayout();
    } else {
        source.graph = viewModel.graph();
        // Leaves before anything changes, so the phase and an earlier failure stay as they are. A
        // missing layout is instead noticed by the worker.
        if (!source.graph)
            return;
    }
    source.projectName = viewModel.project()->name();
    source.region = viewModel.project()->awsRegion();

    const MapExportFormatInfo &info = MapExport::info(format);
    // Put together at the start, so the proposed name keeps the project's name of that moment even
    // if it changes while the bytes are made.
    m_request = {format, ExportFile::proposedName(source.projectName, info.fileSuffix),
        std::string(info.filter), extensionOf(info.fileSuffix)};
    m_failure.reset();
    setPhase(Phase::making);
    // The worker owns its source and its own copy of the maker; the continuation runs on this
    // thread only while the model exists.
    whenFinished(
        QtConcurrent::run([contents = m_services.contents, format, source = std::move(source)] {
            return attempt([&] { return contents(format, source); });
        }),
        this, [this](QFuture<Outcome<std::optional<QByteArray>>> done) {
            const Outcome<std::optional<QByteArray>> made = done.result();
            contentsMade(made.value, made.error);
        });
}

void MapExportModel::contentsMade(std::optional<QByteArray> bytes, std::optional<std::string> error)
{
    if (error) {
        fail(std::move(*error));
        return;
    }
    // Nothing to export is not a failure: the model returns to idle without a signal of its own
    // for it.
    if (!bytes) {
        setPhase(Phase::idle);
        return;
    }
    m_bytes = std::move(*bytes);
    // Must come before the request, since saveTo and cancelSave ignore calls in any other phase
    // and a receiver may answer at once.
    setPhase(Phase::choosingLocation);
    Q_EMIT saveLocationRequested(m_request);
}

void MapExportModel::saveTo(const std::string &path)
{
    if (m_phase != Phase::choosingLocation)
        return;
    setPhase(Phase::writing);
    // Once confirmed, the file is written even if the model goes meanwhile.
    whenFinished(
        QtConcurrent::run([write = m_services.write, path, bytes = std::exchange(m_bytes, {})] {
            return attempt([&] {
                write(path, bytes);
                // A value for attempt to carry, as the write itself returns none; only the error
                // is read later.
                return true;
            });
        }),
        this, [this](QFuture<Outcome<bool>> done) {
            const Outcome<bool> written = done.result();
            if (written.error)
                fail(*written.error);
            else
                setPhase(Phase::idle);
        });
}

// Has an effect only while a location is awaited, so a cancellation that comes after saveTo can't
// disturb the write.
void MapExportModel::cancelSave()
{
    if (m_phase != Phase::choosingLocation)
        return;
    m_bytes.clear();
    setPhase(Phase::idle);
}
