#include "DesignSystem/DSFontRegistrar.h"

#include "DesignSystem/DSFontFace.h"
#include "DesignSystem/ResourceLocator.h"
#include "DesignSystem/ToQString.h"
#include "Platform/Diagnostics.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <mutex>
#include <set>

namespace {

// The font database has no notion of a file that is registered already: adding it again
// would add a second copy. This set is that notion, for the life of the process.
std::mutex registeredMutex;
std::set<QString> registeredFiles;

// Qt loads OpenType files with CFF outlines (.otf) exactly like TrueType ones; Debian ships
// Inter only as .otf, so both extensions are looked for, TrueType first.
std::optional<QString> fontFile(const QString &resourceFolder, const QString &faceName)
{
    for (const char *extension : {"ttf", "otf"}) {
        if (auto found = ResourceLocator::url(
                resourceFolder, faceName, QString::fromLatin1(extension), QStringLiteral("Fonts")))
            return found;
    }
    return std::nullopt;
}

} // namespace

void DSFontRegistrar::registerBundledFonts()
{
    registerBundledFonts(ResourceLocator::resourceFolder());
}

void DSFontRegistrar::registerBundledFonts(const std::optional<QString> &resourceFolder)
{
    if (!resourceFolder)
        return;
    for (const DSFontFace &face : DSFontFace::all()) {
        const QString faceName = toQString(face.name);
        const std::optional<QString> file = fontFile(*resourceFolder, faceName);
        if (!file)
            continue;
        const QString canonical = QFileInfo(*file).canonicalFilePath();

        const std::lock_guard lock(registeredMutex);
        if (registeredFiles.count(canonical) != 0)
            continue;
        if (QFontDatabase::addApplicationFont(canonical) < 0) {
            Diagnostics::printLine("[Fonts] failed to register " + std::string(face.name)
                + ": the file is not a font this system can load (" + canonical.toStdString()
                + ")");
            continue;
        }
        registeredFiles.insert(canonical);
    }
}
