#include "services/core/startup.h"

#include "services/base/error.h"
#include "services/base/logging.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/deployment_settings.h"
#include "services/core/error_report.h"
#include "services/core/log_file.h"
#include "services/core/program_files.h"
#include "services/core/text_normalize.h"
#include "services/db/connection.h"
#include "services/db/query.h"

#include <QScopeGuard>

using jrx::core::asciiLower;
using jrx::core::asciiUpper;
using jrx::core::trimBlanks;

namespace {

QString argument(const QStringList& args, int index)
{
    return index < args.size() ? args.at(index) : QString();
}

// A whole number in the 32-bit signed range, blanks and control characters
// around it removed; anything else is a conversion error naming the text.
int32_t hostInteger(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        throw jrx::Error(QStringLiteral("'%1' is not a valid integer value").arg(trimmed));
    return value;
}

void useLogFile(const QString& path)
{
    if (path.isEmpty())
        return;
    try {
        jrx::core::installLogFile(path);
    } catch (const jrx::Error& error) {
        // The library works without its log file; the console still has it.
        qCWarning(jrx::lcUi).noquote() << error.message();
    }
}

// The kind and server files as the start-up finds them; without the kind
// file nothing is connected ahead: the configuration module creates it or
// tells the user.
struct ProgramFiles {
    std::optional<QString> kind;
    QString server;
};

ProgramFiles readProgramFiles()
{
    const QString folder = jrx::core::programFolder();
    ProgramFiles files;
    files.kind = jrx::core::readFirstLine(folder + jrx::core::kDatabaseKindFile);
    if (files.kind)
        files.server = jrx::core::readFirstLine(folder + jrx::core::kServerFile).value_or(QString());
    return files;
}

void runStartup(const QStringList& args)
{
    const jrx::core::DeploymentSettings& settings = jrx::core::reloadDeploymentSettings();
    useLogFile(settings.logFile);
    jrx::core::logSettingsWarnings(settings);
    // A session made ahead that its module did not take (a failure on the
    // way) goes when the start-up ends.
    const auto dropUntaken = qScopeGuard(jrx::db::dropConnectionsMadeAhead);
    // Connecting is much of a start-up, so each connection is made on a
    // thread of its own while the start-up goes on, and its module takes it
    // over when it connects: the configuration's at once, the company's as
    // soon as the configuration lists the database (the server must see
    // nothing of a company database before), while the configuration's other
    // start-up queries run.
    const ProgramFiles files = readProgramFiles();
    if (files.kind)
        TDmConfig::ConnectAhead(*files.kind, files.server);
    // No application object is made here: nothing of the services needs one,
    // and the user interface makes its own when it first shows a window.

    DmConfig = new TDmConfig();
    DmConfig->MenuId = hostInteger(argument(args, 1));
    DmConfig->UserId = hostInteger(argument(args, 2));
    DmConfig->DatabaseName = asciiLower(trimBlanks(argument(args, 3)));
    DmConfig->ParamNo = asciiUpper(trimBlanks(argument(args, 4)));
    // The short date format needs no setting: every layer writes and reads
    // dates as DD/MM/YYYY.

    {
        const QMetaObject::Connection companyFound = QObject::connect(DmConfig, &TDmConfig::CompanyFound, [&files] {
            if (files.kind)
                TDM::ConnectAhead(*files.kind, files.server, DmConfig->DatabaseName);
        });
        const auto startupOnly = qScopeGuard([&companyFound] { QObject::disconnect(companyFound); });
        if (!DmConfig->GetCompanyConfig(asciiUpper(DmConfig->DatabaseName)))
            return;
    }

    DmConfig->QUserName->close();
    DmConfig->QUserName->setParamInteger(QStringLiteral("UserId"), DmConfig->UserId);
    DmConfig->QUserName->open();

    DM = new TDM();
    qCInfo(jrx::lcUi).noquote() << "started: menu" << DmConfig->MenuId << "user" << DmConfig->UserId << "database"
                                << DmConfig->DatabaseName;
}

} // namespace

void JRXLibStartup(const QStringList& args) noexcept
{
    if (DmConfig) {
        qCWarning(jrx::lcUi) << "the library is already started; the start-up does not run again";
        return;
    }
    try {
        runStartup(args);
    } catch (...) {
        jrx::ui::reportCurrentException();
    }
}
