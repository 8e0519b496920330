#pragma once

#include "Models/Project.h"

#include <QLocale>
#include <QString>

#include <string_view>

// The texts of a project card.
namespace ProjectCardText {

// The name's first character in upper case; "P" for an empty name.
QString initial(std::string_view name);

// "Created " and the creation date in the locale's medium date style, without a time
// ("Created Mar 4, 2025" in a United States English locale).
QString accountLine(Project::Date createdAt, const QLocale &locale = QLocale());

// The locale's medium date pattern: its long date without the weekday, with abbreviated month
// names ("MMM d, yyyy" in a United States English locale, "d MMM yyyy" in a British one).
QString mediumDateFormat(const QLocale &locale);

} // namespace ProjectCardText
