/*
 * Holds the fixed table of faces, finds one by name and checks whether the font database can
 * supply it.
 */
#include "DesignSystem/DSFontFace.h"

#include "DesignSystem/ToQString.h"

#include <QFontDatabase>
#include <QStringList>

#include <stdexcept>

const std::array<DSFontFace, 6> &DSFontFace::all()
{
    static const std::array<DSFontFace, 6> faces = {{
        {"Inter-Regular", "Inter", QFont::Normal},
        {"Inter-Medium", "Inter", QFont::Medium},
        {"Inter-SemiBold", "Inter", QFont::DemiBold},
        {"Inter-Bold", "Inter", QFont::Bold},
        {"JetBrainsMono-Regular", "JetBrains Mono", QFont::Normal},
        {"JetBrainsMono-Medium", "JetBrains Mono", QFont::Medium},
    }};
    return faces;
}

// The returned reference stays valid for the program's life, since it points into the static
// table. An unknown name throws instead of falling back.
const DSFontFace &DSFontFace::named(std::string_view name)
{
    for (const auto &face : all()) {
        if (face.name == name)
            return face;
    }
    throw std::invalid_argument("unknown font face");
}

bool DSFontFace::isAvailable() const
{
    const QString familyName = toQString(family);
    const QStringList styles = QFontDatabase::styles(familyName);
    for (const QString &style : styles) {
        // The weight must match exactly: a family installed only in Bold does not count as having
        // its Medium face.
        if (QFontDatabase::weight(familyName, style) == weight
            && !QFontDatabase::italic(familyName, style))
            return true;
    }
    return false;
}
