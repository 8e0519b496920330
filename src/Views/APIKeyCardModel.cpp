#include "Views/APIKeyCardModel.h"

#include "DesignSystem/ToQString.h"

#include <QTimer>

const QString APIKeyCardModel::saveFailedText
    = QStringLiteral("Couldn't save to the keyring. Please try again.");
const QString APIKeyCardModel::removeFailedText
    = QStringLiteral("Couldn't remove the key from the keyring. Please try again.");

APIKeyCardModel::APIKeyCardModel(KeyStore store, Schedule schedule, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_schedule(std::move(schedule))
{
    if (!m_schedule) {
        m_schedule = [](int milliseconds, QObject *context, std::function<void()> action) {
            QTimer::singleShot(milliseconds, context, std::move(action));
        };
    }
}

void APIKeyCardModel::load()
{
    std::optional<std::string> stored;
    try {
        stored = m_store.load();
    } catch (const std::exception &) {
        // Shown as no key; the next card for the provider reads the keyring again.
    }
    m_key = m_savedKey = toQString(stored.value_or(std::string()));
    Q_EMIT changed();
}

void APIKeyCardModel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT changed();
}

APIKeyCardModel::Status APIKeyCardModel::status() const
{
    if (m_saveError)
        return Status::saveFailed;
    if (m_justSaved)
        return Status::justSaved;
    return m_savedKey.isEmpty() ? Status::noKey : Status::keyOnFile;
}

bool APIKeyCardModel::canSave() const
{
    return !m_key.isEmpty() && m_key != m_savedKey;
}

bool APIKeyCardModel::showsRemove() const
{
    return !m_savedKey.isEmpty();
}

void APIKeyCardModel::save()
{
    // Unicode white space and line breaks, as a paste brings them.
    const QString trimmed = m_key.trimmed();
    if (trimmed.isEmpty())
        return;
    try {
        m_store.save(trimmed.toStdString());
    } catch (const std::exception &) {
        m_saveError = saveFailedText;
        Q_EMIT changed();
        return;
    }
    m_key = m_savedKey = trimmed;
    m_saveError.reset();
    m_justSaved = true;
    Q_EMIT changed();
    // Every save has its own timer: the first to run ends "Saved".
    m_schedule(savedMilliseconds, this, [this] {
        m_justSaved = false;
        Q_EMIT changed();
    });
}

void APIKeyCardModel::remove()
{
    try {
        m_store.remove();
    } catch (const std::exception &) {
        // Saying the key is gone while it stays in use would be worse than saying nothing.
        m_saveError = removeFailedText;
        Q_EMIT changed();
        return;
    }
    m_key.clear();
    m_savedKey.clear();
    m_justSaved = false;
    m_saveError.reset();
    Q_EMIT changed();
}
