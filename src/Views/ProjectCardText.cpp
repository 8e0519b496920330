#include "Views/ProjectCardText.h"

#include "DesignSystem/ToQString.h"
#include "Platform/UnicodeText.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ProjectCardText {

QString initial(std::string_view name)
{
    if (name.empty())
        return QStringLiteral("P");
    return toQString(UnicodeText::graphemePrefix(name, 1)).toUpper();
}

QString mediumDateFormat(const QLocale &locale)
{
    // Qt has a long and a short date style; the medium one is the long one without the
    // weekday and with short month names, which is how the locales' own medium styles read.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*d{4}[,\\s]*"));
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QString accountLine(Project::Date createdAt, const QLocale &locale)
{
    const auto milliseconds
        = std::chrono::duration_cast<std::chrono::milliseconds>(createdAt.time_since_epoch());
    const QDate date = QDateTime::fromMSecsSinceEpoch(milliseconds.count()).date();
    return QStringLiteral("Created ") + locale.toString(date, mediumDateFormat(locale));
}

} // namespace ProjectCardText
