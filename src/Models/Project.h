#pragma once

#include "Models/AIAssessment.h"
#include "Models/InfrastructureGraph.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ProjectStore;

// The one persisted record: a workspace over one AWS account and region. Once inserted into a
// ProjectStore every attribute write goes straight to disk, and the store hands out this one
// object for its row, so every window that shows the project sees the same values and the
// same change signals. Main thread only.
//
// A write that the store cannot commit (the file locked by another process past the busy
// time-out, a full disk) throws ProjectStoreError from the setter or save that made it. The
// project then keeps the values it had, which are the stored ones, and signals nothing; the
// caller shows the error's text.
class Project : public QObject
{
    Q_OBJECT

public:
    using Date = std::chrono::system_clock::time_point;
    // Where a project reads the time for its creation date and the dates its saves stamp, so
    // that tests can set it.
    using Clock = std::function<Date()>;
    static Clock systemClock();

    // One stored attribute; each is stored under its own name.
    struct Attribute
    {
        enum class Type { text, date, bytes };
        std::string_view name;
        Type type;
        bool mayBeAbsent;
        // Values that grow with the account, which the store may keep apart from the record.
        bool externalStorage;
    };
    // The stored attributes in schema order.
    static constexpr std::array<Attribute, 8> schemaMetadata {{
        {"name", Attribute::Type::text, false, false},
        {"awsRegion", Attribute::Type::text, false, false},
        {"createdAt", Attribute::Type::date, false, false},
        {"lastScannedAt", Attribute::Type::date, true, false},
        {"credentialKeychainID", Attribute::Type::text, false, false},
        {"infrastructureJSON", Attribute::Type::bytes, true, true},
        {"assessmentJSON", Attribute::Type::bytes, true, true},
        {"lastAssessedAt", Attribute::Type::date, true, false},
    }};

    // A record not yet in any store: created now, no graph, no assessment, no dates besides.
    static std::shared_ptr<Project> create(std::string name, std::string awsRegion,
        std::string credentialKeychainID, Clock clock = systemClock());

    const std::string &name() const { return m_name; }
    const std::string &awsRegion() const { return m_awsRegion; }
    Date createdAt() const { return m_createdAt; }
    std::optional<Date> lastScannedAt() const { return m_lastScannedAt; }
    const std::string &credentialKeychainID() const { return m_credentialKeychainID; }
    // The stored graph JSON (compact, no key conversion).
    const std::optional<std::string> &infrastructureJSON() const;
    // The stored assessment JSON (snake_case keys).
    const std::optional<std::string> &assessmentJSON() const;
    std::optional<Date> lastAssessedAt() const;

    void setName(const std::string &name);
    void setAwsRegion(const std::string &awsRegion);
    void setCreatedAt(Date createdAt);
    void setLastScannedAt(std::optional<Date> date);
    void setCredentialKeychainID(const std::string &id);
    void setInfrastructureJSON(const std::optional<std::string> &bytes);
    void setAssessmentJSON(const std::optional<std::string> &bytes);
    void setLastAssessedAt(std::optional<Date> date);

    // A fresh decode on every call; none when nothing is stored or the bytes do not decode.
    std::optional<InfrastructureGraph> loadGraph() const;
    // Stores the graph and stamps lastScannedAt. When the graph cannot be encoded the stored
    // graph and its date stay as they were, so the last good scan is never lost. Throws
    // ProjectStoreError when the store cannot write it (both attributes then stay).
    void saveGraph(const InfrastructureGraph &graph);
    std::optional<AIAssessment> loadAssessment() const;
    // Stores the assessment and stamps lastAssessedAt; on an encoding failure both stay.
    // Throws ProjectStoreError when the store cannot write it.
    void saveAssessment(const AIAssessment &assessment);

    // The store's row id; absent while the project is in no store.
    std::optional<std::int64_t> persistentID() const { return m_id; }
    // True once the project was removed from its store. A deleted project keeps the values it
    // had, drops every later write and save (a rescan or an analysis that ends after the
    // deletion stores nothing), and no store takes it in again.
    bool isDeleted() const { return m_deleted; }

Q_SIGNALS:
    void nameChanged();
    void awsRegionChanged();
    void createdAtChanged();
    void lastScannedAtChanged();
    void credentialKeychainIDChanged();
    void infrastructureJSONChanged();
    void assessmentJSONChanged();
    void lastAssessedAtChanged();
    // After any of the above, once per operation.
    void changed();

private:
    friend class ProjectStore;

    Project() = default;

    // How the store fills a record from a row; the blobs and lastAssessedAt are read on first
    // use.
    struct Row
    {
        std::int64_t id = 0;
        std::string name;
        std::string awsRegion;
        Date createdAt;
        std::optional<Date> lastScannedAt;
        std::string credentialKeychainID;
    };
    void attach(ProjectStore *store, std::int64_t id);
    void detach();
    void markDeleted();
    void assignRow(const Row &row, ProjectStore *store);

    bool attached() const { return m_id.has_value() && !m_store.isNull(); }

    // Writes one attribute through to the store and notifies, unless the value is unchanged.
    template<typename T, typename Column>
    void assign(T &field, const T &value, Column column, void (Project::*notify)());
    // Encodes a value into one of the byte attributes and stamps its date, both in one write.
    template<typename Encode, typename Column>
    void saveEncoded(Encode encode, std::optional<std::string> &bytesField, Column bytesColumn,
        void (Project::*bytesChanged)(), std::optional<Date> &dateField, Column dateColumn,
        void (Project::*dateChanged)());

    std::string m_name;
    std::string m_awsRegion;
    Date m_createdAt;
    std::optional<Date> m_lastScannedAt;
    std::string m_credentialKeychainID;
    mutable std::optional<std::string> m_infrastructureJSON;
    mutable std::optional<std::string> m_assessmentJSON;
    // False while a stored blob has not been read yet.
    mutable bool m_infrastructureLoaded = true;
    mutable bool m_assessmentLoaded = true;
    // Read on first use too: the store keeps it behind the two byte attributes.
    mutable std::optional<Date> m_lastAssessedAt;
    mutable bool m_lastAssessedAtLoaded = true;

    Clock m_clock = systemClock();
    QPointer<ProjectStore> m_store;
    std::optional<std::int64_t> m_id;
    bool m_deleted = false;
};
