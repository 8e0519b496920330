/*
 * Finds the running executable through /proc/self/exe and works out the bundle from the names of
 * its parent folders. The other functions join strings and don't look at the disk.
 */
#include "Platform/ApplicationBundle.h"

#include <filesystem>
#include <system_error>

namespace ApplicationBundle {

std::string executablePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // On an error the path is empty, and mainBundlePath then returns an empty string too.
    return error ? std::string() : path.string();
}

std::string mainBundlePath()
{
    const std::filesystem::path folder = std::filesystem::path(executablePath()).parent_path();
    // /opt/Nimbrel.app/Contents/Linux/nimbrel gives /opt/Nimbrel.app, while /build/nimbrel gives
    // /build.
    if (folder.filename() == "Linux" && folder.parent_path().filename() == "Contents")
        return folder.parent_path().parent_path().string();
    return folder.string();
}

std::string infoPlistPath(const std::string &bundle)
{
    return bundle + "/Contents/Info.plist";
}

std::string executablePath(const std::string &bundle)
{
    return bundle + "/Contents/Linux/" + executableName;
}

} // namespace ApplicationBundle
