#pragma once

#include <QString>

#include <optional>

// Finds the application's resource files: first in its resource folder, then in the package
// folder "Nimbrel_Nimbrel.bundle/Resources" inside it; a requested sub-folder is searched in
// both before the folders themselves. The first existing file wins.
class ResourceLocator
{
public:
    ResourceLocator() = delete;

    // The package folder inside the resource folder.
    static constexpr const char *packageFolder = "Nimbrel_Nimbrel.bundle/Resources";

    // The application's resource folder: the folder "resources" beside the executable or in
    // the executable's parent folder (the build tree), or "Resources" in its parent folder (the
    // installed bundle's Contents/Resources). None when none exists.
    static std::optional<QString> resourceFolder();

    static std::optional<QString> url(const QString &resource, const QString &extension,
        const std::optional<QString> &subdirectory = std::nullopt);

    // The same lookup under a given resource folder.
    static std::optional<QString> url(const QString &resourceFolder, const QString &resource,
        const QString &extension, const std::optional<QString> &subdirectory);
};
