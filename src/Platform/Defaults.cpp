#include "Platform/Defaults.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <cmath>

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

std::string Defaults::fileName()
{
    return openSettings().fileName().toStdString();
}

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

std::optional<std::string> Defaults::defaultRegionCode()
{
    const QVariant value = read(defaultRegionKey);
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

void Defaults::setDefaultRegionCode(std::string_view code)
{
    write(defaultRegionKey, QString::fromUtf8(code.data(), qsizetype(code.size())));
}

AWSRegion Defaults::defaultRegion()
{
    return fromRawValue<AWSRegion>(defaultRegionCode().value_or("")).value_or(AWSRegion::usEast1);
}

void Defaults::setDefaultRegion(AWSRegion region)
{
    setDefaultRegionCode(rawValue(region));
}

bool Defaults::checkForUpdates()
{
    const QVariant value = read(checkForUpdatesKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The settings file holds every value as text, a Boolean as "true" or "false". Anything
    // else is not a Boolean (QVariant would read "0" or "no" as off), so it counts as on.
    return value.toString() != QStringLiteral("false");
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
    // "nan" and "inf" read as numbers, but no time lies "more than a day" past either.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

void Defaults::setUpdateCheckedAt(double secondsSince1970)
{
    write(updateCheckedAtKey, secondsSince1970);
}
