#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// The state of the settings window's API-key card for one provider: the text of the key
// field, the key known to be in the keyring, the brief "Saved" and the last failure, with
// what Save, Return and Remove do. Main thread only.
class APIKeyCardModel : public QObject
{
    Q_OBJECT

public:
    // The provider's entry of the key store. Each call throws when the keyring fails.
    struct KeyStore
    {
        std::function<std::optional<std::string>()> load;
        std::function<void(const std::string &key)> save;
        std::function<void()> remove;
    };
    // Runs `action` after `milliseconds`, unless `context` is gone by then.
    using Schedule
        = std::function<void(int milliseconds, QObject *context, std::function<void()> action)>;

    enum class Status {
        saveFailed,
        justSaved,
        keyOnFile,
        noKey,
    };

    static constexpr int savedMilliseconds = 2000;
    static const QString saveFailedText;
    static const QString removeFailedText;

    explicit APIKeyCardModel(KeyStore store, Schedule schedule = {}, QObject *parent = nullptr);

    // When the card comes on screen: the stored key fills the field. A failed read counts as
    // no key, without a message.
    void load();

    const QString &key() const { return m_key; }
    void setKey(const QString &key);
    const QString &savedKey() const { return m_savedKey; }
    bool justSaved() const { return m_justSaved; }
    const std::optional<QString> &saveError() const { return m_saveError; }

    // The first that applies: a failure, "Saved", a key on file, no key.
    Status status() const;
    // "Save" is enabled while the field holds something other than the stored key.
    bool canSave() const;
    // "Remove" is shown while a key is on file.
    bool showsRemove() const;

    // Save and Return: stores the field's text without white space at either end; nothing
    // happens for a field of only white space.
    void save();
    // Deletes the stored key. When the keyring refuses, the key stays, and so does the field.
    void remove();

Q_SIGNALS:
    void changed();

private:
    KeyStore m_store;
    Schedule m_schedule;
    QString m_key;
    QString m_savedKey;
    bool m_justSaved = false;
    std::optional<QString> m_saveError;
};
