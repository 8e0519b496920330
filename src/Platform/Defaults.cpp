#include "Platform/Defaults.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace {

// Named explicitly rather than taken from the application object, so that code running
// before (or without) the application object reads the same file.
QSettings openSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Nimbrel"),
        QStringLiteral("Nimbrel"));
}

QString keyName(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

QVariant read(std::string_view key)
{
    return openSettings().value(keyName(key));
}

void write(std::string_view key, const QVariant &value)
{
    QSettings settings = openSettings();
    settings.setValue(keyName(key), value);
    settings.sync();
}

} // namespace

std::optional<QByteArray> Defaults::data(std::string_view key)
{
    const QVariant value = read(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void Defaults::setData(std::string_view key, const QByteArray &value)
{
    write(key, value);
}

void Defaults::remove(std::string_view key)
{
    QSettings settings = openSettings();
    settings.remove(keyName(key));
    settings.sync();
}

AWSRegion Defaults::defaultRegion()
{
    const std::string code = read(defaultRegionKey).toString().toStdString();
    return fromRawValue<AWSRegion>(code).value_or(AWSRegion::usEast1);
}

void Defaults::setDefaultRegion(AWSRegion region)
{
    const std::string_view code = rawValue(region);
    write(defaultRegionKey, QString::fromUtf8(code.data(), qsizetype(code.size())));
}

bool Defaults::checkForUpdates()
{
    const QVariant value = read(checkForUpdatesKey);
    return value.isValid() ? value.toBool() : true;
}

void Defaults::setCheckForUpdates(bool enabled)
{
    write(checkForUpdatesKey, enabled);
}

std::optional<double> Defaults::updateCheckedAt()
{
    const QVariant value = read(updateCheckedAtKey);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

void Defaults::setUpdateCheckedAt(double secondsSince1970)
{
    write(updateCheckedAtKey, secondsSince1970);
}
