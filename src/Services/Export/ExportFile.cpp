#include "Services/Export/ExportFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace ExportFile {

std::string proposedName(std::string_view projectName, std::string_view suffix)
{
    const QString name
        = QString::fromUtf8(projectName.data(), static_cast<qsizetype>(projectName.size()));
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += (c == u'/' || c.category() == QChar::Other_Control) ? QChar(u'-') : c;
    return safe.toStdString() + std::string(suffix);
}

void write(const std::string &path, std::string_view contents)
{
    const QString filePath = QString::fromStdString(path);
    QSaveFile file(filePath);
    const auto fail = [&](QString reason) {
        file.cancelWriting();
        if (!reason.endsWith(u'.'))
            reason += u'.';
        throw WriteError("“" + QFileInfo(filePath).fileName().toStdString()
            + "” couldn’t be saved: " + reason.toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(contents.data(), static_cast<qint64>(contents.size()))
        != static_cast<qint64>(contents.size()))
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

} // namespace ExportFile
