#pragma once

#include <QString>

#include <optional>

// Registers the six font faces of the application's resources with the font database of
// this process (not the system's), once, at launch.
class DSFontRegistrar
{
public:
    DSFontRegistrar() = delete;

    // Registers from the application's resource folder.
    static void registerBundledFonts();

    // Registers from the given resource folder; none means there is no resource folder.
    // A face whose file is missing is skipped silently; a file that is registered already is
    // not registered again; any other failure prints one "[Fonts] failed to register ..."
    // line and the next face is tried.
    static void registerBundledFonts(const std::optional<QString> &resourceFolder);
};
