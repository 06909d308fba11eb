#include "ui/widgets/unattended.h"

#include "services/base/logging.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace jrx::ui {

namespace {

QString snapshotFolder()
{
    return qEnvironmentVariable("JRX_UNATTENDED_SNAPSHOTS");
}

bool drawnWhereNobodySees()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

bool nobodyCanAnswer()
{
    const QString asked = qEnvironmentVariable("JRX_UNATTENDED").trimmed().toLower();
    if (asked == QLatin1String("yes"))
        return true;
    if (asked == QLatin1String("no"))
        return false;
    return !snapshotFolder().isEmpty() || drawnWhereNobodySees();
}

void saveSnapshot(QWidget* widget, const QString& fileName)
{
    const QString folder = snapshotFolder();
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(fileName);
    if (QDir().mkpath(folder) && widget->grab().save(path))
        qCInfo(lcUi).noquote() << "unattended run: saved" << path;
    else
        qCWarning(lcUi).noquote() << "unattended run: could not save" << path;
}

void recordUnanswered(QWidget& window, const QString& kind, const QString& what, const QString& answer)
{
    static QHash<QString, int> recorded;
    window.show();
    saveSnapshot(&window, QStringLiteral("%1-%2.png").arg(kind).arg(++recorded[kind]));
    window.hide();
    qCInfo(lcUi).noquote() << "unattended run: answered" << what << "with" << answer;
}

bool closedWhereNobodyCanAnswer(QDialog& dialog)
{
    if (!nobodyCanAnswer())
        return false;
    const QString kind = QString::fromLatin1(dialog.metaObject()->className());
    dialog.show(); // the caption may be set by the show step
    recordUnanswered(dialog, kind, QStringLiteral("%1 \"%2\"").arg(kind, dialog.windowTitle()),
                     QStringLiteral("its close box"));
    dialog.reject();
    return true;
}

} // namespace jrx::ui
