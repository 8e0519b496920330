/*
 * Locates a resource by trying a fixed list of paths in order and returning the first that is a
 * readable file. The shorter url() gets its root from resourceFolder() and hands over to the
 * longer one, which can also be called with another root. Nothing is cached, so each call checks
 * the disk again, and an absent folder or file is reported as an empty optional.
 */
#include "DesignSystem/ResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

bool isReachable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

std::optional<QString> ResourceLocator::resourceFolder()
{
    // Qt can give the executable's folder only once an application object exists.
    if (QCoreApplication::instance() == nullptr)
        return std::nullopt;
    const QDir executableDir(QCoreApplication::applicationDirPath());
    // The build tree has build/resources beside or above each executable; the installed bundle
    // has Contents/Resources above Contents/Linux.
    for (const QString &candidate : {executableDir.filePath(QStringLiteral("resources")),
             executableDir.filePath(QStringLiteral("../resources")),
             executableDir.filePath(QStringLiteral("../Resources"))}) {
        // Cleaning removes the ".." step from the path returned.
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

std::optional<QString> ResourceLocator::url(
    const QString &resource, const QString &extension, const std::optional<QString> &subdirectory)
{
    const std::optional<QString> folder = resourceFolder();
    if (!folder)
        return std::nullopt;
    return url(*folder, resource, extension, subdirectory);
}

std::optional<QString> ResourceLocator::url(const QString &resourceFolder, const QString &resource,
    const QString &extension, const std::optional<QString> &subdirectory)
{
    const QDir root(resourceFolder);
    const QString package = QString::fromLatin1(packageFolder);
    const QString fileName = resource + QLatin1Char('.') + extension;

    // For "Fonts" and "a.ttf" the order is Fonts/a.ttf, the package's Fonts/a.ttf, a.ttf, then the
    // package's a.ttf. An empty sub-folder counts as none.
    std::vector<QString> candidates;
    if (subdirectory && !subdirectory->isEmpty()) {
        candidates.push_back(root.filePath(*subdirectory + QLatin1Char('/') + fileName));
        candidates.push_back(root.filePath(
            package + QLatin1Char('/') + *subdirectory + QLatin1Char('/') + fileName));
    }
    candidates.push_back(root.filePath(fileName));
    candidates.push_back(root.filePath(package + QLatin1Char('/') + fileName));

    for (const QString &candidate : candidates) {
        if (isReachable(candidate))
            return candidate;
    }
    return std::nullopt;
}
