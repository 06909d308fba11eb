#include "printing/unattended_run.h"

#include "platform/base/logging.h"
#include "platform/net/web_request.h"
#include "printing/Fr_DocPrintForm_2010.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace jrx::printing {

namespace {

constexpr int kTickMs = 50;
// 10000 / 50 = 200 ticks; the 200th busy tick closes the dialog although the request is still
// running.
constexpr int kMaxRequestWaitTicks = 10000 / kTickMs;

} // namespace

std::unique_ptr<UnattendedRun> UnattendedRun::startIfAsked()
{
    const QString folder = qEnvironmentVariable("JRX_UNATTENDED_SNAPSHOTS");
    if (folder.isEmpty())
        return nullptr;
    return std::unique_ptr<UnattendedRun>(new UnattendedRun(folder));
}

UnattendedRun::UnattendedRun(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(m_folder);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &UnattendedRun::step);
    m_timer->start();
    qCInfo(lcUi).noquote() << "unattended run: snapshots go to" << m_folder;
}

UnattendedRun::~UnattendedRun() = default;

void UnattendedRun::save(QWidget* widget, const QString& name)
{
    const QString path = QDir(m_folder).filePath(name);
    if (widget->grab().save(path))
        qCInfo(lcUi).noquote() << "unattended run: saved" << path;
    else
        qCWarning(lcUi).noquote() << "unattended run: could not save" << path;
}

void UnattendedRun::step()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        save(box, QStringLiteral("box-%1.png").arg(++m_boxes));
        qCInfo(lcUi).noquote() << "unattended run: answered" << box->text();
        if (box->defaultButton())
            box->defaultButton()->click();
        else
            box->accept();
        return;
    }
    TFrDocPrintForm_2010* dialog = FrDocPrintForm_2010;
    if (!dialog || modal != dialog || !dialog->isVisible())
        return;
    // The address in Edit1 and the status line are only final once the
    // request has been answered.
    if (dialog->WebBrowser1->busy() && ++m_dialogTicks < kMaxRequestWaitTicks)
        return;
    save(dialog, QStringLiteral("print-dialog.png"));
    qCInfo(lcUi).noquote() << "unattended run: closing the print dialog with" << dialog->BExit->text();
    m_timer->stop();
    dialog->BExit->click();
}

} // namespace jrx::printing
