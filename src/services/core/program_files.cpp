#include "services/core/program_files.h"

#include "services/core/text_normalize.h"

#include <QDir>
#include <QFile>

namespace jrx::core {

QString programFolder()
{
    QString folder = trimBlanks(QDir::currentPath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

std::optional<QString> readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.readLine();
    // A line ends at CR, LF or CR LF, whichever the file's writer used.
    const qsizetype end = line.indexOf('\r');
    if (end >= 0)
        line.truncate(end);
    else if (line.endsWith('\n'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

} // namespace jrx::core
