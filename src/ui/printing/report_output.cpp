#include "ui/printing/report_output.h"

#include "engine/data/rows_read_ahead.h"
#include "engine/layout/prepare.h"
#include "engine/preview/preview_window.h"
#include "engine/print/print.h"
#include "engine/text/text_layout.h"
#include "services/base/logging.h"
#include "services/base/owner_thread_calls.h"
#include "ui/printing/current_printer.h"
#include "ui/printing/library_report_context.h"

#include <QDialog>
#include <QVBoxLayout>

namespace jrx::printing {

ReportOutput::ReportOutput() = default;
// The fonts setupTemplate() sent to be resolved may still be on their way
// when a report is dropped unprinted (a query failed).
ReportOutput::~ReportOutput()
{
    report::TextLayouts::finishPreparation();
}

void ReportOutput::clear()
{
    m_template = report::Template();
    m_context.reset();
}

void ReportOutput::setupTemplate(const QString& path, const QString& docNo)
{
    clear();
    m_template = report::Template::load(path);
    if (m_template.isEmpty())
        qCInfo(lcReport).noquote() << "template" << path << "is missing or empty";
    report::TextLayouts::prepareInBackground(m_template); // while its queries run
    m_context = std::make_unique<LibraryReportContext>(docNo);
}

void ReportOutput::setVariable(const QString& name, const QString& expression)
{
    if (!m_context)
        m_context = std::make_unique<LibraryReportContext>(QString());
    m_context->context().setVariable(name, expression);
}

void ReportOutput::setPrintAndSetupInPreview(bool shown)
{
    using W = report::PreviewWindow;
    // Page navigation is in every set: the preview shows one page at a time,
    // and without it the pages after the first could not be reached.
    m_previewButtons = shown ? W::Buttons(W::Print | W::Zoom | W::Find | W::PageSetup | W::Navigation)
                             : W::Buttons(W::Zoom | W::Find | W::Navigation);
}

report::Document ReportOutput::prepare() const
{
    if (m_context)
        return report::prepare(m_template, m_context->context());
    return report::prepare(m_template, report::ReportContext());
}

std::unique_ptr<report::RowsReadAhead> ReportOutput::readRowsAhead() const
{
    return std::make_unique<report::RowsReadAhead>(m_template,
                                                   m_context ? m_context->context() : report::ReportContext());
}

report::Document ReportOutput::prepare(const report::RowsReadAhead& rows, OwnerThreadCalls& ownerThread) const
{
    const report::ReportContext context =
        rows.context([&ownerThread](const QString& upperName, const QVariantList& args) {
            if (!readsTheDatabase(upperName))
                return libraryReportFunction(upperName, args);
            QVariant result;
            ownerThread.run([&] { result = libraryReportFunction(upperName, args); });
            return result;
        });
    return report::prepare(m_template, context);
}

void ReportOutput::preview(const QString& printerName, QWidget* parent)
{
    report::Document document = prepare();

    QDialog window(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    window.setObjectName(QStringLiteral("preview"));
    window.setWindowTitle(document.title.isEmpty() ? QStringLiteral("Preview") : document.title);
    auto* view = new report::PreviewWindow(std::move(document), m_previewButtons, &window);
    view->setPrinterName(printerName);
    QObject::connect(view, &report::PreviewWindow::pageSetupRequested, view, [view] {
        runPrinterSetup(view);
        view->setPrinterName(currentPrinterName());
    });
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(900, 720);
    window.exec();
}

void ReportOutput::print(const QString& printerName)
{
    const int job = report::printDocument(prepare(), printerName);
    qCInfo(lcReport).noquote() << "printed on" << printerName << "as job" << job;
}

} // namespace jrx::printing
