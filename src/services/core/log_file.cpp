#include "services/core/log_file.h"

#include "services/base/error.h"

#include <QDateTime>
#include <QFile>
#include <memory>
#include <mutex>

namespace jrx::core {

namespace {

struct LogFileState {
    std::mutex writing; // lines come from every thread of the process
    std::unique_ptr<QFile> file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogFileState& state()
{
    static LogFileState logFile;
    return logFile;
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void writeToFileAndPass(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogFileState& logFile = state();
    if (context.category && qstrncmp(context.category, "jrx.", 4) == 0) {
        const std::lock_guard lock(logFile.writing);
        if (logFile.file) {
            const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                     .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                          QLatin1String(levelName(type)), QLatin1String(context.category), message);
            logFile.file->write(line.toUtf8());
            logFile.file->flush();
        }
    }
    if (logFile.previous)
        logFile.previous(type, context, message);
}

} // namespace

void installLogFile(const QString& path)
{
    LogFileState& logFile = state();
    std::unique_ptr<QFile> file;
    if (!path.isEmpty()) {
        file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw Error(QStringLiteral("Cannot open the log file %1: %2").arg(path, file->errorString()));
    }
    const std::lock_guard lock(logFile.writing);
    logFile.file = std::move(file);
    if (path.isEmpty())
        return;
    if (!logFile.installed) {
        logFile.previous = qInstallMessageHandler(writeToFileAndPass);
        logFile.installed = true;
    }
}

} // namespace jrx::core
