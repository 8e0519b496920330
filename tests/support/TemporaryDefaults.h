#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace nimbrel::test {

// Sends the user defaults of this process to a fresh folder for the lifetime of the object,
// so a test neither reads nor changes the real ~/.config.
class TemporaryDefaults
{
public:
    TemporaryDefaults()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    ~TemporaryDefaults()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    TemporaryDefaults(const TemporaryDefaults &) = delete;
    TemporaryDefaults &operator=(const TemporaryDefaults &) = delete;

    // The file the defaults are written to.
    QString file() const { return m_dir.path() + QStringLiteral("/Nimbrel/Nimbrel.conf"); }

    // A settings object on the same file, for planting values of any type.
    QSettings raw() const
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Nimbrel"),
            QStringLiteral("Nimbrel"));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace nimbrel::test
