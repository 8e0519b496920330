#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <string_view>

// One of the six font faces the application carries in its resources, by the face's
// PostScript name (also the base name of its file) and what the font database calls it.
struct DSFontFace
{
    std::string_view name;
    std::string_view family;
    QFont::Weight weight;

    // The six faces in registration order.
    static const std::array<DSFontFace, 6> &all();

    // The face of that name; the name must be one of all().
    static const DSFontFace &named(std::string_view name);

    // Whether the font database holds this face (upright, of this family and weight), either
    // registered from the resources or installed on the system.
    bool isAvailable() const;
};
