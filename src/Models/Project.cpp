/*
 * Holds a project's attributes in memory and writes each change through to the store while one is
 * attached. The single setters share assign and the two saves share saveEncoded; both write to the
 * store first and touch fields and signals only afterwards, so a write that throws leaves the
 * object as it was. The blobs and the assessment date are read on first use, and whatever replaces
 * one of them loads it first. Deletion detaches the store and turns later writes into no-ops.
 */
#include "Models/Project.h"

#include "Platform/Diagnostics.h"
#include "Platform/ProjectStore.h"

Project::Clock Project::systemClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

std::shared_ptr<Project> Project::create(
    std::string name, std::string awsRegion, std::string credentialKeychainID, Clock clock)
{
    // The constructor is private, so std::make_shared could not reach it.
    auto project = std::shared_ptr<Project>(new Project());
    project->m_name = std::move(name);
    project->m_awsRegion = std::move(awsRegion);
    project->m_credentialKeychainID = std::move(credentialKeychainID);
    project->m_clock = std::move(clock);
    // Reads the clock just stored above, so a clock passed in by a test also sets the creation
    // date.
    project->m_createdAt = project->m_clock();
    return project;
}

void Project::attach(ProjectStore *store, std::int64_t id)
{
    m_store = store;
    m_id = id;
}

void Project::detach()
{
    m_store.clear();
    m_id.reset();
}

void Project::markDeleted()
{
    detach();
    m_deleted = true;
}

void Project::assignRow(const Row &row, ProjectStore *store)
{
    m_name = row.name;
    m_awsRegion = row.awsRegion;
    m_createdAt = row.createdAt;
    m_lastScannedAt = row.lastScannedAt;
    m_credentialKeychainID = row.credentialKeychainID;
    // Clearing the three flags makes the next getter call fetch from the store again, replacing
    // whatever an earlier read left in memory. No signal is emitted here.
    m_infrastructureLoaded = false;
    m_assessmentLoaded = false;
    m_lastAssessedAtLoaded = false;
    attach(store, row.id);
}

const std::optional<std::string> &Project::infrastructureJSON() const
{
    // Without a store the value in memory is the answer, and the flag stays as it is. If readBlob
    // throws, the flag stays false too and the next call tries again.
    if (!m_infrastructureLoaded && attached()) {
        m_infrastructureJSON = m_store->readBlob(*m_id, ProjectStore::Column::infrastructureJSON);
        m_infrastructureLoaded = true;
    }
    return m_infrastructureJSON;
}

const std::optional<std::string> &Project::assessmentJSON() const
{
    if (!m_assessmentLoaded && attached()) {
        m_assessmentJSON = m_store->readBlob(*m_id, ProjectStore::Column::assessmentJSON);
        m_assessmentLoaded = true;
    }
    return m_assessmentJSON;
}

// Column is a template parameter because the header only forward-declares ProjectStore and so
// cannot name its nested type.
template<typename T, typename Column>
void Project::assign(T &field, const T &value, Column column, void (Project::*notify)())
{
    // An equal value costs no write and emits no signal, so setting a property back from its own
    // change signal ends here.
    if (m_deleted || value == field)
        return;
    // Must come before the assignment: if the write throws, the field still matches the stored
    // value and nobody has been notified.
    if (attached())
        m_store->write(*m_id, {{column, ProjectStore::valueOf(value)}});
    field = value;
    Q_EMIT(this->*notify)();
    Q_EMIT changed();
}

void Project::setName(const std::string &name)
{
    assign(m_name, name, ProjectStore::Column::name, &Project::nameChanged);
}

void Project::setAwsRegion(const std::string &awsRegion)
{
    assign(m_awsRegion, awsRegion, ProjectStore::Column::awsRegion, &Project::awsRegionChanged);
}

void Project::setCreatedAt(Date createdAt)
{
    assign(m_createdAt, createdAt, ProjectStore::Column::createdAt, &Project::createdAtChanged);
}

void Project::setLastScannedAt(std::optional<Date> date)
{
    assign(
        m_lastScannedAt, date, ProjectStore::Column::lastScannedAt, &Project::lastScannedAtChanged);
}

void Project::setCredentialKeychainID(const std::string &id)
{
    assign(m_credentialKeychainID, id, ProjectStore::Column::credentialKeychainID,
        &Project::credentialKeychainIDChanged);
}

void Project::setInfrastructureJSON(const std::optional<std::string> &bytes)
{
    // Loads the stored blob so that assign compares against it. Otherwise, with a blob on disk but
    // not yet read, setting nullopt would look unchanged and the stored bytes would remain.
    infrastructureJSON();
    assign(m_infrastructureJSON, bytes, ProjectStore::Column::infrastructureJSON,
        &Project::infrastructureJSONChanged);
}

void Project::setAssessmentJSON(const std::optional<std::string> &bytes)
{
    assessmentJSON();
    assign(m_assessmentJSON, bytes, ProjectStore::Column::assessmentJSON,
        &Project::assessmentJSONChanged);
}

std::optional<Project::Date> Project::lastAssessedAt() const
{
    if (!m_lastAssessedAtLoaded && attached()) {
        m_lastAssessedAt = m_store->readDate(*m_id, ProjectStore::Column::lastAssessedAt);
        m_lastAssessedAtLoaded = true;
    }
    return m_lastAssessedAt;
}

void Project::setLastAssessedAt(std::optional<Date> date)
{
    // As for the blobs: an unread date would compare as absent, and clearing it would be skipped.
    lastAssessedAt();
    assign(m_lastAssessedAt, date, ProjectStore::Column::lastAssessedAt,
        &Project::lastAssessedAtChanged);
}

std::optional<InfrastructureGraph> Project::loadGraph() const
{
    const std::optional<std::string> &bytes = infrastructureJSON();
    if (!bytes)
        return std::nullopt;
    return InfrastructureGraph::fromJSON(*bytes);
}

std::optional<AIAssessment> Project::loadAssessment() const
{
    const std::optional<std::string> &bytes = assessmentJSON();
    if (!bytes)
        return std::nullopt;
    return AIAssessment::fromJSON(*bytes);
}

template<typename Encode, typename Column>
void Project::saveEncoded(Encode encode, std::optional<std::string> &bytesField, Column bytesColumn,
    void (Project::*bytesChanged)(), std::optional<Date> &dateField, Column dateColumn,
    void (Project::*dateChanged)())
{
    if (m_deleted)
        return;
    std::string bytes;
    try {
        bytes = encode();
    } catch (const std::exception &) {
        // Storing nothing instead would throw away the last good value and date it as new.
        Diagnostics::printLine("[Project] a value could not be encoded; the previous one is kept");
        return;
    }
    // Read once, so the stored date and the one in memory are the same instant.
    const Date now = m_clock();
    // Compared before the move below empties `bytes`. An absent field differs from any string,
    // even an empty one.
    const bool changedBytes = bytes != bytesField;
    // Both columns go in one call, so the bytes are not sent without their date.
    if (attached())
        m_store->write(*m_id, {{bytesColumn, bytes}, {dateColumn, now}});
    bytesField = std::move(bytes);
    dateField = now;
    if (changedBytes)
        Q_EMIT(this->*bytesChanged)();
    // The date is signalled even when the bytes are equal: a rescan that finds the same graph
    // emits lastScannedAtChanged and changed, but not infrastructureJSONChanged.
    Q_EMIT(this->*dateChanged)();
    Q_EMIT changed();
}

void Project::saveGraph(const InfrastructureGraph &graph)
{
    // Needed for the comparison in saveEncoded, and to set the loaded flag, which saveEncoded
    // itself does not touch.
    infrastructureJSON();
    saveEncoded([&] { return graph.toJSON(); }, m_infrastructureJSON,
        ProjectStore::Column::infrastructureJSON, &Project::infrastructureJSONChanged,
        m_lastScannedAt, ProjectStore::Column::lastScannedAt, &Project::lastScannedAtChanged);
}

void Project::saveAssessment(const AIAssessment &assessment)
{
    assessmentJSON();
    // The date has its own loaded flag. Were it left false, the next lastAssessedAt() would go
    // back to the store despite the new value in memory.
    lastAssessedAt();
    saveEncoded([&] { return assessment.toJSON(); }, m_assessmentJSON,
        ProjectStore::Column::assessmentJSON, &Project::assessmentJSONChanged, m_lastAssessedAt,
        ProjectStore::Column::lastAssessedAt, &Project::lastAssessedAtChanged);
}
