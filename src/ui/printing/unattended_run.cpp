#include "ui/printing/unattended_run.h"

#include "services/base/logging.h"
#include "ui/net/web_request.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"
#include "ui/widgets/unattended.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace jrx::printing {

namespace {

constexpr int kTickMs = 50;
constexpr int kMaxRequestWaitTicks = 10000 / kTickMs;

} // namespace

std::unique_ptr<UnattendedRun> UnattendedRun::startIfAsked()
{
    if (!ui::nobodyCanAnswer())
        return nullptr;
    return std::unique_ptr<UnattendedRun>(new UnattendedRun());
}

UnattendedRun::UnattendedRun()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &UnattendedRun::step);
    m_timer->start();
    qCInfo(lcUi) << "unattended run: the print dialog closes itself once its mail request is settled";
}

UnattendedRun::~UnattendedRun() = default;

void UnattendedRun::step()
{
    QWidget* modal = QApplication::activeModalWidget();
    TFrDocPrintForm_2010* dialog = FrDocPrintForm_2010;
    if (!dialog || modal != dialog || !dialog->isVisible())
        return;
    // The address in Edit1 and the status line are only final once the
    // request has been answered.
    if (dialog->WebBrowser1->busy() && ++m_dialogTicks < kMaxRequestWaitTicks)
        return;
    ui::saveSnapshot(dialog, QStringLiteral("print-dialog.png"));
    qCInfo(lcUi).noquote() << "unattended run: closing the print dialog with" << dialog->BExit->text();
    m_timer->stop();
    dialog->BExit->click();
}

} // namespace jrx::printing
