#include "Models/Project.h"

#include "Platform/ProjectStore.h"

#include <iostream>

std::shared_ptr<Project> Project::create(
    std::string name, std::string awsRegion, std::string credentialKeychainID)
{
    auto project = std::shared_ptr<Project>(new Project());
    project->m_name = std::move(name);
    project->m_awsRegion = std::move(awsRegion);
    project->m_credentialKeychainID = std::move(credentialKeychainID);
    project->m_createdAt = std::chrono::system_clock::now();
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

void Project::assignRow(const Row &row, ProjectStore *store)
{
    m_name = row.name;
    m_awsRegion = row.awsRegion;
    m_createdAt = row.createdAt;
    m_lastScannedAt = row.lastScannedAt;
    m_credentialKeychainID = row.credentialKeychainID;
    m_lastAssessedAt = row.lastAssessedAt;
    m_infrastructureLoaded = false;
    m_assessmentLoaded = false;
    attach(store, row.id);
}

const std::optional<std::string> &Project::infrastructureJSON() const
{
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

void Project::setName(const std::string &name)
{
    if (name == m_name)
        return;
    if (attached())
        m_store->write(*m_id, {{ProjectStore::Column::name, name}});
    m_name = name;
    Q_EMIT nameChanged();
    Q_EMIT changed();
}

void Project::setAwsRegion(const std::string &awsRegion)
{
    if (awsRegion == m_awsRegion)
        return;
    if (attached())
        m_store->write(*m_id, {{ProjectStore::Column::awsRegion, awsRegion}});
    m_awsRegion = awsRegion;
    Q_EMIT awsRegionChanged();
    Q_EMIT changed();
}

void Project::setCreatedAt(Date createdAt)
{
    if (createdAt == m_createdAt)
        return;
    if (attached())
        m_store->write(*m_id, {{ProjectStore::Column::createdAt, createdAt}});
    m_createdAt = createdAt;
    Q_EMIT createdAtChanged();
    Q_EMIT changed();
}

void Project::setLastScannedAt(std::optional<Date> date)
{
    if (date == m_lastScannedAt)
        return;
    if (attached())
        m_store->write(*m_id, {{ProjectStore::Column::lastScannedAt, ProjectStore::valueOf(date)}});
    m_lastScannedAt = date;
    Q_EMIT lastScannedAtChanged();
    Q_EMIT changed();
}

void Project::setCredentialKeychainID(const std::string &id)
{
    if (id == m_credentialKeychainID)
        return;
    if (attached())
        m_store->write(*m_id, {{ProjectStore::Column::credentialKeychainID, id}});
    m_credentialKeychainID = id;
    Q_EMIT credentialKeychainIDChanged();
    Q_EMIT changed();
}

void Project::setInfrastructureJSON(const std::optional<std::string> &bytes)
{
    if (bytes == infrastructureJSON())
        return;
    if (attached())
        m_store->write(
            *m_id, {{ProjectStore::Column::infrastructureJSON, ProjectStore::valueOf(bytes)}});
    m_infrastructureJSON = bytes;
    Q_EMIT infrastructureJSONChanged();
    Q_EMIT changed();
}

void Project::setAssessmentJSON(const std::optional<std::string> &bytes)
{
    if (bytes == assessmentJSON())
        return;
    if (attached())
        m_store->write(
            *m_id, {{ProjectStore::Column::assessmentJSON, ProjectStore::valueOf(bytes)}});
    m_assessmentJSON = bytes;
    Q_EMIT assessmentJSONChanged();
    Q_EMIT changed();
}

void Project::setLastAssessedAt(std::optional<Date> date)
{
    if (date == m_lastAssessedAt)
        return;
    if (attached())
        m_store->write(
            *m_id, {{ProjectStore::Column::lastAssessedAt, ProjectStore::valueOf(date)}});
    m_lastAssessedAt = date;
    Q_EMIT lastAssessedAtChanged();
    Q_EMIT changed();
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

void Project::saveGraph(const InfrastructureGraph &graph)
{
    std::string bytes;
    try {
        bytes = graph.toJSON();
    } catch (const std::exception &) {
        // Storing nothing would throw away the last good graph and date it as a fresh scan.
        std::cout << "[Project] the scanned graph could not be encoded; the previous graph is kept"
                  << std::endl;
        return;
    }
    const Date now = std::chrono::system_clock::now();
    const bool bytesChanged = bytes != infrastructureJSON();
    if (attached()) {
        m_store->write(*m_id,
            {{ProjectStore::Column::infrastructureJSON, bytes},
                {ProjectStore::Column::lastScannedAt, now}});
    }
    m_infrastructureJSON = std::move(bytes);
    m_lastScannedAt = now;
    if (bytesChanged)
        Q_EMIT infrastructureJSONChanged();
    Q_EMIT lastScannedAtChanged();
    Q_EMIT changed();
}

void Project::saveAssessment(const AIAssessment &assessment)
{
    std::string bytes;
    try {
        bytes = assessment.toJSON();
    } catch (const std::exception &) {
        std::cout << "[Project] the assessment could not be encoded; the previous one is kept"
                  << std::endl;
        return;
    }
    const Date now = std::chrono::system_clock::now();
    const bool bytesChanged = bytes != assessmentJSON();
    if (attached()) {
        m_store->write(*m_id,
            {{ProjectStore::Column::assessmentJSON, bytes},
                {ProjectStore::Column::lastAssessedAt, now}});
    }
    m_assessmentJSON = std::move(bytes);
    m_lastAssessedAt = now;
    if (bytesChanged)
        Q_EMIT assessmentJSONChanged();
    Q_EMIT lastAssessedAtChanged();
    Q_EMIT changed();
}
