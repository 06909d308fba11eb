#include "core/startup.h"

#include "company/Fr_DM.h"
#include "config/Fr_DmConfig.h"
#include "core/deployment_settings.h"
#include "core/program_files.h"
#include "core/text_normalize.h"
#include "platform/base/error.h"
#include "platform/base/logging.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/application.h"
#include "platform/ui/error_guard.h"
#include "platform/ui/log_file.h"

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
        jrx::ui::installLogFile(path);
    } catch (const jrx::Error& error) {
        // The library works without its log file; the console still has it.
        qCWarning(jrx::lcUi).noquote() << error.message();
    }
}

// Connecting is most of a start-up, so the two modules' connections are made
// on threads of their own while the application object and the
// configuration's queries run; each module takes its own over when it
// connects. Without the kind file nothing is made here: the configuration
// module creates it or tells the user.
void connectModulesAhead(const QString& companyDatabase)
{
    const QString folder = jrx::core::programFolder();
    const std::optional<QString> kind = jrx::core::readFirstLine(folder + jrx::core::kDatabaseKindFile);
    if (!kind)
        return;
    const QString server = jrx::core::readFirstLine(folder + jrx::core::kServerFile).value_or(QString());
    TDmConfig::ConnectAhead(*kind, server);
    TDM::ConnectAhead(*kind, server, companyDatabase);
}

void runStartup(const QStringList& args)
{
    const jrx::core::DeploymentSettings& settings = jrx::core::reloadDeploymentSettings();
    useLogFile(settings.logFile);
    jrx::core::logSettingsWarnings(settings);
    // A session made ahead that its module did not take (no such company, a
    // failure on the way) goes when the start-up ends.
    const auto dropUntaken = qScopeGuard(jrx::db::dropConnectionsMadeAhead);
    const QString companyDatabase = asciiLower(trimBlanks(argument(args, 3)));
    connectModulesAhead(companyDatabase);
    jrx::ui::ensureApplication();

    DmConfig = new TDmConfig();
    DmConfig->MenuId = hostInteger(argument(args, 1));
    DmConfig->UserId = hostInteger(argument(args, 2));
    DmConfig->DatabaseName = companyDatabase;
    DmConfig->ParamNo = asciiUpper(trimBlanks(argument(args, 4)));
    // The short date format needs no setting: every layer writes and reads
    // dates as DD/MM/YYYY.

    if (!DmConfig->GetCompanyConfig(asciiUpper(DmConfig->DatabaseName)))
        return;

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
