#include "UpdateBundleFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

namespace fs = std::filesystem;

void put32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

std::uint16_t get16(const std::string &bytes, std::size_t at)
{
    return std::uint16_t(
        static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Rewrites the mode an entry of a written zip records in its central directory header
// (external attributes, upper half; the "made by" system is Unix).
void patchMode(std::string &zip, const std::string &name, unsigned mode)
{
    const std::string signature("PK\x01\x02", 4);
    for (std::size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 1)) {
        const std::uint16_t nameLength = get16(zip, at + 28);
        if (zip.compare(at + 46, nameLength, name) == 0) {
            zip[at + 5] = 3;
            put32(zip, at + 38, std::uint32_t(mode) << 16);
            return;
        }
    }
    throw std::runtime_error("no zip entry " + name);
}

} // namespace

SigningKey SigningKey::generate()
{
    EVP_PKEY *raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1
        || EVP_PKEY_keygen(context.get(), &raw) != 1)
        throw std::runtime_error("no Ed25519 key");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    SigningKey result;
    result.privatePem.assign(data, std::size_t(length));

    unsigned char publicKey[32];
    std::size_t publicLength = sizeof publicKey;
    EVP_PKEY_get_raw_public_key(key.get(), publicKey, &publicLength);
    static constexpr char digits[] = "0123456789abcdef";
    for (unsigned char byte : publicKey) {
        result.publicHex.push_back(digits[byte >> 4]);
        result.publicHex.push_back(digits[byte & 0x0F]);
    }
    return result;
}

std::string infoPlist(const std::string &identifier, const std::optional<std::string> &version)
{
    std::string text
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
          "\t<key>CFBundleIdentifier</key>\n\t<string>"
        + identifier + "</string>\n\t<key>CFBundleExecutable</key>\n\t<string>nimbrel</string>\n";
    if (version)
        text += "\t<key>CFBundleShortVersionString</key>\n\t<string>" + *version + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

void writeFile(const std::string &path, const std::string &contents, unsigned mode)
{
    fs::create_directories(fs::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    fs::permissions(path, fs::perms(mode));
}

std::string readFile(const std::string &path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

void writeBundle(const std::string &path, const BundleContents &contents)
{
    writeFile(path + "/Contents/Info.plist", infoPlist(contents.identifier, contents.version));
    writeFile(path + "/Contents/Linux/nimbrel", contents.executable, 0755);
    writeFile(path + "/Contents/lib/libnimbrel_core.so.1",
        std::string("\x7f"
                    "ELF library",
            12));
    fs::create_symlink("libnimbrel_core.so.1", path + "/Contents/lib/libnimbrel_core.so");
    writeFile(path + "/Contents/Resources/Fonts/Face.otf", "a font");
}

std::vector<ZipEntry> entriesOf(const std::string &folder, const std::string &prefix)
{
    std::vector<ZipEntry> entries;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(folder)) {
        ZipEntry entry;
        entry.name = prefix + "/" + item.path().lexically_relative(folder).string();
        struct stat info
        { };
        ::lstat(item.path().c_str(), &info);
        entry.permissions = info.st_mode & 07777;
        if (S_ISLNK(info.st_mode)) {
            entry.kind = ZipEntry::Kind::symlink;
            entry.data = fs::read_symlink(item.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = ZipEntry::Kind::directory;
            entry.name += "/";
        } else {
            entry.data = readFile(item.path().string());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void writeZip(const std::string &path, const std::vector<ZipEntry> &entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(
        archive_write_new(), archive_write_free);
    archive_write_set_format_zip(writer.get());
    if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("no zip writer");
    for (const ZipEntry &item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.name.c_str());
        archive_entry_set_perm(entry.get(), item.permissions);
        switch (item.kind) {
        case ZipEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), la_int64_t(item.data.size()));
            break;
        case ZipEntry::Kind::directory:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.data.c_str());
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error(
                "zip entry " + item.name + ": " + archive_error_string(writer.get()));
        if (item.kind == ZipEntry::Kind::file)
            archive_write_data(writer.get(), item.data.data(), item.data.size());
    }
    archive_write_close(writer.get());
    std::string zip = readFile(path);
    bool patched = false;
    for (const ZipEntry &item : entries) {
        if (item.rawMode) {
            patchMode(zip, item.name, *item.rawMode);
            patched = true;
        }
    }
    if (patched)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << zip;
}

} // namespace nimbrel::test
