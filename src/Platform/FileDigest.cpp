/*
 * Computes SHA-256 digests with OpenSSL's EVP interface and returns them as hexadecimal text. Both
 * functions drive a local Sha256 object in the same order: construction starts the digest,
 * update() takes the bytes piece by piece, and hex() finishes it, so nothing is shared between
 * calls.
 */
#include "Platform/FileDigest.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace FileDigest {
namespace {

struct DigestDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

class Sha256
{
public:
    Sha256()
        : m_context(EVP_MD_CTX_new())
    {
        // If this throws, m_context is already constructed and still frees the context.
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available.");
    }
    void update(const void *data, std::size_t size)
    {
        EVP_DigestUpdate(m_context.get(), data, size);
    }
    std::string hex()
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
        unsigned int length = 0;
        // Finalising ends the context, so hex() can be called once per object, after the last
        // update().
        EVP_DigestFinal_ex(m_context.get(), digest.data(), &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // High half first: byte 0xA7 gives "a", then "7".
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0x0F]);
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> m_context;
};

} // namespace

std::string sha256Hex(const std::string &path)
{
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP; links in parent folders
    // are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Could not open " + path);
    Sha256 digest;
    std::vector<char> chunk(std::size_t(1) << 20);
    for (;;) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close() may change errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "Could not read " + path);
        }
        if (count == 0)
            break;
        digest.update(chunk.data(), std::size_t(count));
    }
    ::close(fd);
    return digest.hex();
}

std::string sha256HexOfBytes(std::string_view bytes)
{
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hex();
}

} // namespace FileDigest
