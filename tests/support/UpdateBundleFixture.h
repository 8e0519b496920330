#pragma once

#include <optional>
#include <string>
#include <vector>

// Small application bundles, signing keys and zip archives for the self-updater's tests.
namespace nimbrel::test {

// A fresh Ed25519 key pair: no key is ever kept in the repository.
struct SigningKey
{
    std::string privatePem;
    // The raw public key as 64 hexadecimal digits, the form a build trusts.
    std::string publicHex;

    static SigningKey generate();
};

struct BundleContents
{
    std::string identifier = "com.nimbrel.app";
    std::optional<std::string> version = "1.1.0";
    // The text of Contents/Linux/nimbrel (mode 0755).
    std::string executable = "#!/bin/sh\nexit 0\n";
};

// Writes `path` (a folder named Nimbrel.app, say) with Contents/Info.plist, the executable,
// Contents/lib/libnimbrel_core.so.1 with a link libnimbrel_core.so beside it, and
// Contents/Resources/Fonts/Face.otf.
void writeBundle(const std::string &path, const BundleContents &contents = {});

std::string infoPlist(const std::string &identifier, const std::optional<std::string> &version);

struct ZipEntry
{
    enum class Kind { file, directory, symlink };
    std::string name;
    Kind kind = Kind::file;
    // A file's contents or a link's target.
    std::string data;
    // The full mode to record (type bits included) when it should differ from what the kind
    // gives, for entries no honest writer makes (a pipe, say).
    std::optional<unsigned> rawMode;
    unsigned permissions = 0644;
};

void writeZip(const std::string &path, const std::vector<ZipEntry> &entries);

// Every file, folder and link below `folder`, named under `prefix` (Nimbrel.app/...).
std::vector<ZipEntry> entriesOf(const std::string &folder, const std::string &prefix);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &contents, unsigned mode = 0644);

} // namespace nimbrel::test
