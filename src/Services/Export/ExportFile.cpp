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
    // A disk that takes only part of a write (it is full, or the file reaches the size limit)
    // reports no reason; the next write, of the rest, fails with the reason.
    const char *data = contents.data();
    for (auto left = static_cast<qint64>(contents.size()); left > 0;) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            fail(file.errorString());
        data += written;
        left -= written;
    }
    // The same for what the write buffer holds. Flushed here: commit() would rename a file
    // whose buffer it could not write as if it were complete.
    while (file.bytesToWrite() > 0) {
        const qint64 waiting = file.bytesToWrite();
        if (!file.flush() && file.bytesToWrite() == waiting)
            fail(file.errorString());
    }
    if (!file.commit())
        fail(file.errorString());
}

} // namespace ExportFile
