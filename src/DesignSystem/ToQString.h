#pragma once

#include <QString>

#include <string_view>

// The model's UTF-8 text as Qt's text, for every label and drawing of the screens.
inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
