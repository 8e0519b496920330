/*
 * Turns the two shared configuration files into sections and merges their profiles. parseFile()
 * reads a file under a size cap and passes the bytes to parseText(), which decodes them, cuts them
 * into lines and feeds these in order to a Parser. The parser gathers keys into one open section
 * and stores it when the next header or the end arrives. loadProfiles() runs this for both files
 * and absorbs the results in order of precedence.
 */
#include "AWS/Config/AWSSharedConfig.h"

#include "Platform/HomeDirectory.h"
#include "Platform/UnicodeText.h"

#include <QString>
#include <QStringDecoder>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace AWSSharedConfig {
namespace {

// U+000A to U+000D, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR: every one ends a line, so a
// CR LF pair ends one line and leaves an empty one, which is skipped.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Within one line only tabs and space separators remain, so the general trim is the
// white-space trim.
QString trimmedLine(const QString &line)
{
    return QString::fromStdString(UnicodeText::trimmed(line.toStdString()));
}

std::string normalised(const QString &text)
{
    return UnicodeText::composed(text.toStdString());
}

std::string fromEnvironment(const char *name)
{
    // getenv gives null for an unset variable, from which no std::string may be made. Unset and
    // empty thus look the same to locate().
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string locate(const char *variable, const char *defaultRelative)
{
    const std::string home = HomeDirectory::path();
    const std::string value = fromEnvironment(variable);
    if (!value.empty())
        return HomeDirectory::expandTilde(value, home);
    // The default part starts with a slash, so it is appended to the home directory as it is.
    return home + defaultRelative;
}

// Serves one text: call line() for each line in order, then finish() once. It keeps a reference to
// the filter and a view of the source name, so both must outlive it.
class Parser
{
public:
    Parser(FileKind kind, const ValueFilter &filter, std::string_view source)
        : m_kind(kind)
        , m_filter(filter)
        , m_source(source)
    { }

    void line(const QString &raw)
    {
        ++m_lineNumber;
        const QString text = trimmedLine(raw);
        if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';'))
            return;
        if (text.startsWith(u'[')) {
            // "[profile b] # production" is profile b; a header that never closes would
            // otherwise hand its keys to the profile above it.
            const qsizetype close = text.indexOf(u']');
            if (close < 0)
                throw ReadError(std::string(m_source)
                    + " could not be read: the section header on line "
                    + std::to_string(m_lineNumber) + " has no closing \"]\".");
            // In "[profile b] # x" the bracket closes at index 10, so the nine characters from
            // index 1 are taken: "profile b".
            header(trimmedLine(text.mid(1, close - 1)));
            return;
        }
        // Keys above the first header belong to no section and are passed over.
        if (!m_open)
            return;
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            return;
        const std::string key = UnicodeText::lowercased(normalised(trimmedLine(text.left(equals))));
        // A key the filter rejects is still recorded, with an empty value, so its presence can be
        // seen. Filter keys must be lower-case to match.
        m_current.values[key]
            = m_filter.keeps(key) ? trimmedLine(text.mid(equals + 1)).toStdString() : std::string();
    }

    std::vector<AWSConfigSection> finish()
    {
        // No header follows the last section, so it has to be stored here.
        close();
        return std::move(m_sections);
    }

private:
    void header(const QString &name)
    {
        // The previous section must be stored before m_current is reset, or its keys would be
        // lost.
        close();
        m_open = true;
        m_current = AWSConfigSection {};
        // In the credentials file the whole header is the name, so "[profile x]" there is a
        // profile called "profile x", while in the config file it is "x".
        if (m_kind == FileKind::credentials || name == u"default") {
            m_current.name = normalised(name);
        } else if (name.startsWith(u"profile ")) {
            // The prefix with its space is 8 characters long; trimming the rest drops further
            // spaces.
            m_current.name = normalised(trimmedLine(name.mid(8)));
        } else {
            m_current.role = AWSConfigSection::Role::other;
            m_current.name = normalised(name);
        }
    }

    void close()
    {
        // A header such as "[ ]" opens a section without a name. It collects the keys below it,
        // which keeps them out of the profile above, and is then dropped here with them.
        if (m_open && !m_current.name.empty())
            m_sections.push_back(std::move(m_current));
        m_open = false;
    }

    FileKind m_kind;
    const ValueFilter &m_filter;
    std::string_view m_source;
    int m_lineNumber = 0;
    // True from a header until close(), which makes a second close() harmless.
    bool m_open = false;
    AWSConfigSection m_current;
    std::vector<AWSConfigSection> m_sections;
};

} // namespace

std::string configFilePath()
{
    return locate("AWS_CONFIG_FILE", "/.aws/config");
}

std::string credentialsFilePath()
{
    return locate("AWS_SHARED_CREDENTIALS_FILE", "/.aws/credentials");
}

std::vector<AWSConfigSection> parseText(
    std::string_view utf8, FileKind kind, const ValueFilter &filter, std::string_view source)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (decoder.hasError())
        throw ReadError(std::string(source) + " could not be read: it is not UTF-8 text.");

    Parser parser(kind, filter, source);
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line break is delivered
    // too: "a\nb" gives "a" and then "b". The end test comes first because there is no character
    // at that index.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i))) {
            parser.line(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return parser.finish();
}

std::vector<AWSConfigSection> parseFile(
    const std::string &path, FileKind kind, const ValueFilter &filter)
{
    const std::string name = (kind == FileKind::config ? "The AWS config file \u201c"
                                                       : "The AWS credentials file \u201c")
        + path + "\u201d";
    // Always throws, so the code after a call to it runs only when the check passed.
    const auto refuse = [&](const std::string &why) {
        throw ReadError(name + " could not be read: " + why + ".");
    };

    // Opening never waits: a pipe with no writer would hold the scan up for good.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A missing file, or a path that leads through something that is not a directory, counts
        // as having no sections. Other failures, such as denied permission, are reported.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        refuse(std::strerror(errno));
    }
    // Closes the descriptor on every way out, including the exceptions thrown by refuse().
    struct Closer
    {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer {descriptor};

    struct stat info
    { };
    if (::fstat(descriptor, &info) != 0)
        refuse(std::strerror(errno));
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read below.
    if (!S_ISREG(info.st_mode))
        refuse("it is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > maxFileBytes)
        refuse("it is larger than 16 MiB");

    // The file may still grow while it is read; the cap holds all the same.
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            refuse(std::strerror(errno));
        }
        if (count == 0)
            break;
        // Tested before appending, so the buffer never exceeds the cap; a file of exactly 16 MiB
        // still passes.
        if (bytes.size() + std::size_t(count) > maxFileBytes)
            refuse("it is larger than 16 MiB");
        bytes.append(buffer, std::size_t(count));
    }
    return parseText(bytes, kind, filter, name);
}

AWSConfigProfiles loadProfiles(const ValueFilter &filter)
{
    AWSConfigProfiles profiles;
    // The order of this list sets the precedence: the credentials file is absorbed last, so its
    // values win.
    for (const auto &[path, kind] : {std::pair {configFilePath(), FileKind::config},
             std::pair {credentialsFilePath(), FileKind::credentials}}) {
        // Each file has its own try, so a broken one does not cost the other's profiles. Parsing
        // finishes before absorb() starts, so a file that fails halfway adds nothing.
        try {
            profiles.absorb(parseFile(path, kind, filter));
        } catch (const ReadError &) {
            // What cannot be read is not listed; resolving a profile reports why.
        }
    }
    return profiles;
}

} // namespace AWSSharedConfig
