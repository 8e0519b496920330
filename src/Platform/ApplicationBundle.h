#pragma once

#include <string>

// Where the running application lives. An installed Nimbrel is a folder bundle:
//
//   Nimbrel.app/Contents/Info.plist         identifier, version, executable name
//   Nimbrel.app/Contents/Linux/nimbrel      the executable
//   Nimbrel.app/Contents/lib/               the project's own shared libraries
//   Nimbrel.app/Contents/Resources/         fonts, icons, the desktop entry
//   Nimbrel.app/Contents/_CodeSignature/    the signed list of everything above
//
// It runs from wherever it is unpacked: the executable finds its libraries through a run path
// relative to itself, and everything else through the bundle found here.
namespace ApplicationBundle {

inline constexpr const char *identifier = "com.nimbrel.app";
inline constexpr const char *executableName = "nimbrel";

// The running executable, with every symbolic link resolved.
std::string executablePath();

// The bundle that holds the running executable: the folder two levels above it when the
// executable sits in Contents/Linux, else the executable's own folder (a build tree or any
// loose copy), which is no bundle.
std::string mainBundlePath();

// The bundle's information property list.
std::string infoPlistPath(const std::string &bundle);

// The executable inside a bundle.
std::string executablePath(const std::string &bundle);

} // namespace ApplicationBundle
