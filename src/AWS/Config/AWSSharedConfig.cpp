#include "AWS/Config/AWSSharedConfig.h"

#include "Platform/HomeDirectory.h"
#include "Platform/UnicodeText.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <cstdlib>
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
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string locate(const char *variable, const char *defaultRelative)
{
    const std::string home = HomeDirectory::path();
    const std::string value = fromEnvironment(variable);
    if (!value.empty())
        return HomeDirectory::expandTilde(value, home);
    return home + defaultRelative;
}

class Parser
{
public:
    Parser(FileKind kind, const ValueFilter &filter)
        : m_kind(kind)
        , m_filter(filter)
    { }

    void line(const QString &raw)
    {
        const QString text = trimmedLine(raw);
        if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';'))
            return;
        if (text.startsWith(u'[') && text.endsWith(u']')) {
            header(trimmedLine(text.mid(1, text.size() - 2)));
            return;
        }
        if (!m_open)
            return;
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            return;
        const std::string key = UnicodeText::lowercased(normalised(trimmedLine(text.left(equals))));
        m_current.values[key]
            = m_filter.keeps(key) ? trimmedLine(text.mid(equals + 1)).toStdString() : std::string();
    }

    std::vector<AWSConfigSection> finish()
    {
        close();
        return std::move(m_sections);
    }

private:
    void header(const QString &name)
    {
        close();
        m_open = true;
        m_current = AWSConfigSection {};
        if (m_kind == FileKind::credentials || name == u"default") {
            m_current.name = normalised(name);
        } else if (name.startsWith(u"profile ")) {
            m_current.name = normalised(trimmedLine(name.mid(8)));
        } else {
            m_current.role = AWSConfigSection::Role::other;
            m_current.name = normalised(name);
        }
    }

    void close()
    {
        if (m_open && !m_current.name.empty())
            m_sections.push_back(std::move(m_current));
        m_open = false;
    }

    FileKind m_kind;
    const ValueFilter &m_filter;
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
    std::string_view utf8, FileKind kind, const ValueFilter &filter)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (decoder.hasError())
        return {};

    Parser parser(kind, filter);
    qsizetype start = 0;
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
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return parseText(std::string_view(bytes.constData(), std::size_t(bytes.size())), kind, filter);
}

AWSConfigProfiles loadProfiles(const ValueFilter &filter)
{
    AWSConfigProfiles profiles;
    profiles.absorb(parseFile(configFilePath(), FileKind::config, filter));
    profiles.absorb(parseFile(credentialsFilePath(), FileKind::credentials, filter));
    return profiles;
}

} // namespace AWSSharedConfig
