#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The signature of an application bundle. Contents/_CodeSignature/CodeResources lists every
// file, folder and symbolic link of the bundle, sorted by path, each with its type, permission
// bits and SHA-256 (of a file's contents, of a link's target text; none for a folder), and
// names the bundle identifier, the signing team and the signer's Ed25519 public key:
//
//   Nimbrel code resources 1
//   identifier com.nimbrel.app
//   team N1MBR3LAPP
//   signer <64 hexadecimal digits: the raw public key>
//   directory 0755 - Contents
//   file 0644 <64 hexadecimal digits> Contents/Info.plist
//   symlink 0777 <64 hexadecimal digits> Contents/lib/libnimbrel.so
//
// Contents/_CodeSignature/CodeResources.sig holds the 64-byte Ed25519 signature of exactly those
// bytes. The two signature files are the only ones the list leaves out.
namespace CodeSignature {

struct Entry
{
    enum class Type { file, directory, symlink };

    Type type = Type::file;
    // Permission bits, set-user-ID and set-group-ID included.
    unsigned mode = 0;
    // Lower-case hexadecimal; empty for a folder.
    std::string digest;
    // Relative to the bundle, components joined by "/".
    std::string path;
    // A link's target, as read from the disk; never part of the list.
    std::string linkTarget;

    bool operator==(const Entry &) const = default;
};

struct Resources
{
    std::string identifier;
    std::string team;
    // The raw 32-byte public key, as 64 lower-case hexadecimal digits.
    std::string signerKey;
    std::vector<Entry> entries;
};

// A bundle that passed verify(): what its list says, and every entry found on the disk
// (the two signature files included), sorted by path.
struct VerifiedBundle
{
    Resources resources;
    std::vector<Entry> tree;
};

// The bundle cannot be signed: what() says why.
class SigningError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The bundle does not match its signature: what() says where, as a clause that can follow
// "The update's signature is broken: ".
class VerificationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string resourcesPath(const std::string &bundle);
std::string signaturePath(const std::string &bundle);

// The bundle as it is on the disk, sorted by path, without the two signature files. Throws
// VerificationError for an entry that cannot be listed: a device, a pipe or a socket, or a name
// or link target with a control character.
std::vector<Entry> scan(const std::string &bundle);

std::string render(const Resources &resources);
// Throws VerificationError for anything but the exact form render() writes.
Resources parse(std::string_view text);

// Lists the bundle and signs the list with the PEM private Ed25519 key. The identifier is the
// bundle's CFBundleIdentifier. Replaces an earlier signature; throws SigningError.
void sign(const std::string &bundle, std::string_view privateKeyPem, const std::string &team);

// Checks that the list is signed by the key it names and that the bundle on the disk is exactly
// what it lists. Who signed it (the key, the team, the identifier) is the caller's to judge.
// Throws VerificationError.
VerifiedBundle verify(const std::string &bundle);

// The raw public key of a PEM private key, as 64 hexadecimal digits; throws SigningError.
std::string publicKeyOf(std::string_view privateKeyPem);

} // namespace CodeSignature
