/*
 * Signs a bundle by writing a text list of its files, folders and links and signing that text with
 * Ed25519, and verifies one by checking the signature and comparing the list with a new scan of
 * the disk. sign runs through scan and render and stores the list and the signature in
 * Contents/_CodeSignature; verify takes them through readSmallFile, parse and signatureMatches
 * before it scans. Those two files are left out of the list, since they are written after it is
 * made. The comparison depends on both sides being sorted by path in the same way.
 */
#include "Platform/CodeSignature.h"

#include "Platform/ApplicationBundle.h"
#include "Platform/FileDigest.h"
#include "Platform/PrivateFile.h"
#include "Platform/PropertyList.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace CodeSignature {
namespace {

namespace fs = std::filesystem;

// The first line of the list, compared whole by parse. Changing it makes lists signed earlier
// unreadable.
constexpr std::string_view header = "Nimbrel code resources 1";
constexpr std::string_view signatureFolder = "Contents/_CodeSignature";
constexpr std::string_view resourcesName = "Contents/_CodeSignature/CodeResources";
constexpr std::string_view signatureName = "Contents/_CodeSignature/CodeResources.sig";
// Both sizes are fixed by Ed25519. The raw public key of 32 bytes appears in the list as 64 hex
// digits.
constexpr std::size_t signatureSize = 64;
constexpr std::size_t keySize = 32;
// The list of a bundle of a few hundred files is a few tens of kilobytes.
constexpr std::size_t maxResourcesBytes = std::size_t(16) << 20;

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, the bytes of UTF-8 letters would be negative where char is signed and
        // would count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Capitals are refused, so a digest or key has one spelling and can be compared as text.
bool isLowerHex(std::string_view text, std::size_t length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::string toHex(const unsigned char *bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0xAF becomes "af".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

// Reads 64 characters without checking the length or the digits, so the text must have passed
// isLowerHex. parse sees to that for the signer's key.
std::array<unsigned char, keySize> fromHex(std::string_view hex)
{
    std::array<unsigned char, keySize> bytes {};
    for (std::size_t i = 0; i < keySize; ++i)
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16);
    return bytes;
}

// parse compares against these same words, so a new or renamed type has to be changed in both
// places.
std::string_view typeName(Entry::Type type)
{
    switch (type) {
    case Entry::Type::file:
        return "file";
    case Entry::Type::directory:
        return "directory";
    case Entry::Type::symlink:
        return "symlink";
    }
    return "file";
}

// A path as the list names it: relative, "/"-separated, without empty, "." or ".." parts.
bool isListablePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/' || hasControlCharacter(path))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

Entry describe(const fs::path &location, const std::string &relative)
{
    // The list has one entry per line, so a newline in a name would split its entry in two.
    if (hasControlCharacter(relative))
        throw VerificationError("a file name holds a control character: " + relative);
    struct stat info
    { };
    // lstat describes a link itself instead of what it points to.
    if (::lstat(location.c_str(), &info) != 0)
        throw VerificationError(relative + " can't be read: " + std::strerror(errno));
    Entry entry;
    entry.path = relative;
    // Drops the file type bits and keeps the permissions with the set-ID and sticky bits, four
    // octal digits at most.
    entry.mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode)) {
        entry.type = Entry::Type::file;
        try {
            entry.digest = FileDigest::sha256Hex(location.string());
        } catch (const std::system_error &error) {
            throw VerificationError(relative + " can't be read: " + error.code().message());
        }
    } else if (S_ISDIR(info.st_mode)) {
        entry.type = Entry::Type::directory;
    } else if (S_ISLNK(info.st_mode)) {
        entry.type = Entry::Type::symlink;
        std::error_code error;
        entry.linkTarget = fs::read_symlink(location, error).string();
        if (error)
            throw VerificationError(relative + " can't be read: " + error.message());
        if (hasControlCharacter(entry.linkTarget))
            throw VerificationError("a link target holds a control character: " + relative);
        // A link is covered by the digest of its target text, so pointing it elsewhere shows up
        // like a changed file. Folders keep an empty digest.
        entry.digest = FileDigest::sha256HexOfBytes(entry.linkTarget);
    } else {
        throw VerificationError(relative + " is neither a file, a folder nor a symbolic link");
    }
    return entry;
}

void collect(const fs::path &folder, const std::string &prefix, std::vector<Entry> &entries)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        throw VerificationError((prefix.empty() ? "the bundle" : prefix) + " can't be read");
    for (const fs::directory_entry &child : it) {
        const std::string relative = prefix.empty()
            ? child.path().filename().string()
            : prefix + "/" + child.path().filename().string();
        // The whole relative path is compared, so any other file in Contents/_CodeSignature is
        // still listed and counts as added if it turns up later.
        if (relative == resourcesName || relative == signatureName)
            continue;
        Entry entry = describe(child.path(), relative);
        // A link to a folder has the type symlink and is not entered, so a link that points back
        // up the tree can't make the recursion endless.
        const bool descend = entry.type == Entry::Type::directory;
        entries.push_back(std::move(entry));
        if (descend)
            collect(child.path(), relative, entries);
    }
}

// Orders by the whole path as text, which differs from the order of a folder walk: "a-b" comes
// before "a/c", because "-" sorts before "/". Sorting while collecting, folder by folder, would
// therefore not do.
void sortByPath(std::vector<Entry> &entries)
{
    std::sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return a.path < b.path; });
}

// A regular file of at most `limit` bytes, read without following a link.
std::string readSmallFile(const std::string &path, std::size_t limit, const std::string &name)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            throw VerificationError("the bundle is not signed (" + name + " is missing)");
        throw VerificationError(name + " can't be read: " + std::strerror(errno));
    }
    struct stat info
    { };
    std::string bytes;
    // The size is checked before any memory is reserved for it. A file below the limit passes
    // here, so verify still compares the signature's exact length.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > limit) {
        ::close(fd);
        throw VerificationError(name + " is not a signature file");
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A result of 0 means the file became shorter after fstat, and it is refused rather than
        // returned with a tail of zero bytes.
        if (count <= 0) {
            if (count < 0 && errno == EINTR)
                continue;
            ::close(fd);
            throw VerificationError(name + " can't be read");
        }
        done += std::size_t(count);
    }
    ::close(fd);
    return bytes;
}

Pkey readPrivateKey(std::string_view pem)
{
    // The BIO reads straight from the caller's memory without copying it, so `pem` must stay valid
    // until the key is parsed.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        throw SigningError("The private key can't be read (a PEM Ed25519 key is expected).");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw SigningError("The private key is not an Ed25519 key.");
    return key;
}

bool signatureMatches(
    std::string_view message, std::string_view signature, const std::string &keyHex)
{
    const std::array<unsigned char, keySize> raw = fromHex(keyHex);
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null, and the message goes in
    // with one call instead of in pieces.
    if (!key || !context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A mismatch gives 0 and an error may give a negative value; comparing with 1 treats both as
    // no match.
    return EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char *>(message.data()), message.size())
        == 1;
}

[[noreturn]] void malformed()
{
    throw VerificationError("the list of signed files is damaged");
}

} // namespace

std::string resourcesPath(const std::string &bundle)
{
    return bundle + "/" + std::string(resourcesName);
}

std::string signaturePath(const std::string &bundle)
{
    return bundle + "/" + std::string(signatureName);
}

// Used by sign and verify alike, so both see a bundle by the same rules. A change to what is
// collected makes bundles signed before fail verification.
std::vector<Entry> scan(const std::string &bundle)
{
    std::vector<Entry> entries;
    collect(fs::path(bundle), std::string(), entries);
    sortByPath(entries);
    return entries;
}

// The result is the exact text that gets signed. Entries are written in the order given, so they
// must already be sorted or parse will refuse the list.
std::string render(const Resources &resources)
{
    std::string text;
    text.append(header).append("\n");
    text.append("identifier ").append(resources.identifier).append("\n");
    text.append("team ").append(resources.team).append("\n");
    text.append("signer ").append(resources.signerKey).append("\n");
    for (const Entry &entry : resources.entries) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", entry.mode);
        text.append(typeName(entry.type)).append(" ").append(mode).append(" ");
        // Folders have no digest. The dash keeps the number of fields the same, which parse relies
        // on when it looks for the third space.
        text.append(entry.digest.empty() ? "-" : entry.digest).append(" ");
        text.append(entry.path).append("\n");
    }
    return text;
}

// Strict on purpose of order and form: verify runs it before the signature is checked, because the
// signer's key is inside the text. Whatever render would not write in this form ends in malformed.
Resources parse(std::string_view text)
{
    if (text.empty() || text.back() != '\n')
        malformed();
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        // Always finds a newline, because the text was just checked to end in one. An empty line
        // becomes an empty view and is refused later for lacking its fields.
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The name includes its space, so "team ABC" gives "ABC" and "teamABC" is refused. The value
    // must be a single word.
    const auto field = [&](std::size_t index, std::string_view name) {
        if (index >= lines.size() || !lines[index].starts_with(name))
            malformed();
        const std::string_view value = lines[index].substr(name.size());
        if (value.empty() || value.find(' ') != std::string_view::npos
            || hasControlCharacter(value))
            malformed();
        return std::string(value);
    };
    if (lines.empty() || lines[0] != header)
        malformed();
    Resources resources;
    resources.identifier = field(1, "identifier ");
    resources.team = field(2, "team ");
    resources.signerKey = field(3, "signer ");
    if (!isLowerHex(resources.signerKey, keySize * 2))
        malformed();

    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t first = line.find(' ');
        // A space that isn't found passes npos on to the next search, so the one test of `third`
        // covers a line with too few fields.
        const std::size_t second
            = first == std::string_view::npos ? first : line.find(' ', first + 1);
        const std::size_t third
            = second == std::string_view::npos ? second : line.find(' ', second + 1);
        if (third == std::string_view::npos)
            malformed();
        const std::string_view type = line.substr(0, first);
        const std::string_view mode = line.substr(first + 1, second - first - 1);
        const std::string_view digest = line.substr(second + 1, third - second - 1);
        Entry entry;
        // The path is everything after the third space and may itself hold spaces: "file 0644
        // <digest> Contents/My Font.ttf" keeps "Contents/My Font.ttf" whole.
        entry.path = std::string(line.substr(third + 1));
        if (type == "file")
            entry.type = Entry::Type::file;
        else if (type == "directory")
            entry.type = Entry::Type::directory;
        else if (type == "symlink")
            entry.type = Entry::Type::symlink;
        else
            malformed();
        if (mode.size() != 4 || mode.find_first_not_of("01234567") != std::string_view::npos)
            malformed();
        // The digits were checked above, so the conversion can't fail; "0755" becomes 493.
        std::from_chars(mode.data(), mode.data() + mode.size(), entry.mode, 8);
        if (entry.type == Entry::Type::directory ? digest != "-" : !isLowerHex(digest, 64))
            malformed();
        if (entry.type != Entry::Type::directory)
            entry.digest = std::string(digest);
        // Strictly rising paths rule out duplicates and give verify the order that its
        // side-by-side walk needs.
        if (!isListablePath(entry.path)
            || (!resources.entries.empty() && !(resources.entries.back().path < entry.path)))
            malformed();
        resources.entries.push_back(std::move(entry));
    }
    return resources;
}

std::string publicKeyOf(std::string_view privateKeyPem)
{
    const Pkey key = readPrivateKey(privateKeyPem);
    std::array<unsigned char, keySize> raw {};
    // Holds the buffer's size going in and the number of bytes written coming out.
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length) != 1 || length != keySize)
        throw SigningError("The public key can't be derived from the private key.");
    return toHex(raw.data(), raw.size());
}

void sign(const std::string &bundle, std::string_view privateKeyPem, const std::string &team)
{
    // Read first, so that a bad key stops the signing before anything in the bundle is touched.
    const Pkey key = readPrivateKey(privateKeyPem);
    const std::optional<std::string> identifier
        = PropertyList::stringValue(ApplicationBundle::infoPlistPath(bundle), "CFBundleIdentifier");
    if (!identifier || identifier->empty() || identifier->find(' ') != std::string::npos)
        throw SigningError("The bundle's Info.plist names no CFBundleIdentifier.");
    // Header values are single words in the list, and parse would refuse a team that breaks this.
    if (team.empty() || team.find(' ') != std::string::npos || hasControlCharacter(team))
        throw SigningError("The team identifier must be one word.");

    std::error_code error;
    // Must come before the scan: the folder is listed like any other, and if it were created
    // afterwards verify would report it as added.
    fs::create_directories(fs::path(bundle) / std::string(signatureFolder), error);
    if (error)
        throw SigningError("Can't create " + std::string(signatureFolder) + ": " + error.message());

    Resources resources;
    resources.identifier = *identifier;
    resources.team = team;
    resources.signerKey = publicKeyOf(privateKeyPem);
    try {
        // A list and signature from an earlier signing are skipped by collect, so a signed bundle
        // can be signed again.
        resources.entries = scan(bundle);
    } catch (const VerificationError &unlistable) {
        throw SigningError(std::string("The bundle can't be signed: ") + unlistable.what() + ".");
    }
    for (Entry &entry : resources.entries) {
        // The test applies to folders as well as files, so a folder with the set-group-ID bit
        // stops the signing too.
        if (entry.mode & (S_ISUID | S_ISGID))
            throw SigningError(
                "The bundle can't be signed: " + entry.path + " is set-user-ID or set-group-ID.");
        entry.linkTarget.clear();
    }
    const std::string text = render(resources);

    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    std::array<unsigned char, signatureSize> signature {};
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), signature.data(), &length,
               reinterpret_cast<const unsigned char *>(text.data()), text.size())
            != 1)
        throw SigningError("The list of files can't be signed.");

    try {
        PrivateFile::replace(resourcesPath(bundle), text);
        PrivateFile::replace(signaturePath(bundle),
            std::string_view(reinterpret_cast<const char *>(signature.data()), length));
    } catch (const PrivateFile::WriteError &failure) {
        throw SigningError(failure.what());
    }
    // Readable by everyone who may run the bundle, like the rest of it.
    ::chmod(resourcesPath(bundle).c_str(), 0644);
    ::chmod(signaturePath(bundle).c_str(), 0644);
}

VerifiedBundle verify(const std::string &bundle)
{
    struct stat root
    { };
    // A link to a bundle is refused as well, because lstat doesn't follow it.
    if (::lstat(bundle.c_str(), &root) != 0 || !S_ISDIR(root.st_mode))
        throw VerificationError("the bundle is not a folder");

    const std::string text
        = readSmallFile(resourcesPath(bundle), maxResourcesBytes, "CodeResources");
    const std::string signature
        = readSmallFile(signaturePath(bundle), signatureSize, "CodeResources.sig");
    VerifiedBundle verified;
    // Needed before the signature check, which takes the signer's key from the list. The check
    // itself runs over `text`, the bytes as read, and not over a newly rendered list.
    verified.resources = parse(text);
    // The key is the one the list names, so a match shows that list and signature belong together,
    // not whose key it is.
    if (signature.size() != signatureSize
        || !signatureMatches(text, signature, verified.resources.signerKey))
        throw VerificationError("the signature doesn't match the list of signed files");

    std::vector<Entry> disk = scan(bundle);
    const std::vector<Entry> &listed = verified.resources.entries;
    std::size_t d = 0;
    std::size_t l = 0;
    // Walks both sorted lists side by side and stops at the first difference in path order. With
    // A, B on disk and A, C listed, A matches, then B sorts before C and was added. With A, C on
    // disk and A, B, C listed, B is missing.
    while (d < disk.size() || l < listed.size()) {
        if (l == listed.size() || (d < disk.size() && disk[d].path < listed[l].path))
            throw VerificationError(disk[d].path + " was added after signing");
        if (d == disk.size() || listed[l].path < disk[d].path)
            throw VerificationError(listed[l].path + " is missing");
        // Folders have an empty digest on both sides, so for them type and mode decide.
        if (disk[d].type != listed[l].type || disk[d].mode != listed[l].mode
            || disk[d].digest != listed[l].digest)
            throw VerificationError(disk[d].path + " was changed after signing");
        ++d;
        ++l;
    }

    // collect skipped these two, so they are added here to make the tree complete. Their digests
    // come from the bytes already checked, not from a second reading, while their modes are taken
    // from the disk.
    for (const auto &[name, bytes] :
        {std::pair {resourcesName, &text}, std::pair {signatureName, &signature}}) {
        struct stat info
        { };
        const std::string path = bundle + "/" + std::string(name);
        if (::lstat(path.c_str(), &info) != 0)
            throw VerificationError(std::string(name) + " is missing");
        disk.push_back(Entry {Entry::Type::file, unsigned(info.st_mode & 07777),
            FileDigest::sha256HexOfBytes(*bytes), std::string(name), {}});
    }
    // The two files were appended at the end, so the order by path has to be restored.
    sortByPath(disk);
    verified.tree = std::move(disk);
    return verified;
}

} // namespace CodeSignature
