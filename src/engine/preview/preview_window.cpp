#include "engine/preview/preview_window.h"

#include "engine/output/file_export.h"
#include "engine/print/print.h"
#include "services/base/error.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace jrx::report {
namespace {

constexpr double kScreenDpi = 96;
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.25, kMaxZoom = 4.0;

} // namespace

PreviewWindow::PreviewWindow(Document document, Buttons buttons, QWidget* parent)
    : QWidget(parent), m_document(std::move(document))
{
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("แสดงตัวอย่างก่อนพิมพ์") : m_document.title);
    resize(900, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel;
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);

    if (buttons & Print)
        connect(addButton(QStringLiteral("print"), QStringLiteral("พิมพ์")), &QAction::triggered, this,
                &PreviewWindow::print);
    if (buttons & ExportPdf)
        connect(addButton(QStringLiteral("exportPdf"), QStringLiteral("PDF")), &QAction::triggered, this,
                [this] { exportTo(true); });
    if (buttons & ExportJpeg)
        connect(addButton(QStringLiteral("exportJpeg"), QStringLiteral("JPEG")), &QAction::triggered, this,
                [this] { exportTo(false); });
    if (buttons & Zoom) {
        connect(addButton(QStringLiteral("zoomIn"), QStringLiteral("ขยาย")), &QAction::triggered, this,
                [this] { setZoom(m_zoom * kZoomStep); });
        connect(addButton(QStringLiteral("zoomOut"), QStringLiteral("ย่อ")), &QAction::triggered, this,
                [this] { setZoom(m_zoom / kZoomStep); });
    }
    if (buttons & Find) {
        m_findEdit = new QLineEdit(m_toolBar);
        m_findEdit->setObjectName(QStringLiteral("findText"));
        m_findEdit->setPlaceholderText(QStringLiteral("ค้นหา"));
        m_findEdit->setMaximumWidth(160);
        m_toolBar->addWidget(m_findEdit);
        QAction* findAction = addButton(QStringLiteral("find"), QStringLiteral("ค้นหา"));
        connect(findAction, &QAction::triggered, this, [this] { find(m_findEdit->text()); });
        connect(m_findEdit, &QLineEdit::returnPressed, findAction, &QAction::trigger);
    }
    if (buttons & PageSetup)
        connect(addButton(QStringLiteral("pageSetup"), QStringLiteral("ตั้งค่าหน้ากระดาษ")), &QAction::triggered, this,
                &PreviewWindow::pageSetupRequested);
    if (buttons & Navigation) {
        connect(addButton(QStringLiteral("firstPage"), QStringLiteral("|<")), &QAction::triggered, this,
                [this] { showPage(0); });
        connect(addButton(QStringLiteral("previousPage"), QStringLiteral("<")), &QAction::triggered, this,
                [this] { showPage(m_page - 1); });
        m_pageLabel = new QLabel(m_toolBar);
        m_pageLabel->setObjectName(QStringLiteral("pageNumber"));
        m_toolBar->addWidget(m_pageLabel);
        connect(addButton(QStringLiteral("nextPage"), QStringLiteral(">")), &QAction::triggered, this,
                [this] { showPage(m_page + 1); });
        connect(addButton(QStringLiteral("lastPage"), QStringLiteral(">|")), &QAction::triggered, this,
                [this] { showPage(pageCount() - 1); });
    }
    render();
}

QAction* PreviewWindow::addButton(const QString& name, const QString& text)
{
    QAction* action = m_toolBar->addAction(text);
    action->setObjectName(name);
    return action;
}

void PreviewWindow::showPage(int index)
{
    m_page = std::clamp(index, 0, std::max(pageCount() - 1, 0));
    render();
}

void PreviewWindow::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    render();
}

int PreviewWindow::find(const QString& what)
{
    m_findText = what;
    int found = 0;
    int firstPage = -1;
    for (int p = 0; p < pageCount(); ++p) {
        for (const PageItem& item : m_document.pages[p].items) {
            const auto* text = std::get_if<TextItem>(&item);
            if (!what.isEmpty() && text && text->text.contains(what, Qt::CaseInsensitive)) {
                ++found;
                if (firstPage < 0 || (firstPage < m_page && p >= m_page))
                    firstPage = p;
            }
        }
    }
    if (firstPage >= 0)
        m_page = firstPage;
    render();
    return found;
}

void PreviewWindow::render()
{
    m_highlights.clear();
    if (m_pageLabel)
        m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(pageCount() ? m_page + 1 : 0).arg(pageCount()));
    if (m_document.pages.empty()) {
        m_view->clear();
        return;
    }
    const Page& page = m_document.pages[m_page];
    const double dpi = kScreenDpi * m_zoom;
    QImage image = renderPage(page, dpi);
    if (!m_findText.isEmpty()) {
        QPainter painter(&image);
        painter.scale(dpi / 72, dpi / 72);
        for (const PageItem& item : page.items) {
            const auto* text = std::get_if<TextItem>(&item);
            if (text && text->text.contains(m_findText, Qt::CaseInsensitive)) {
                m_highlights.push_back(text->box);
                painter.fillRect(text->box, QColor(255, 220, 0, 110));
            }
        }
    }
    m_view->setPixmap(QPixmap::fromImage(image));
    m_view->resize(image.size());
}

void PreviewWindow::print()
{
    try {
        printDocument(m_document, m_printerName, 1);
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void PreviewWindow::exportTo(bool pdf)
{
    const QString path = QFileDialog::getSaveFileName(
        this, windowTitle(), m_document.title, pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("JPEG (*.jpg)"));
    if (path.isEmpty())
        return;
    try {
        if (pdf)
            exportPdf(m_document, path);
        else
            exportJpeg(m_document, path);
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

} // namespace jrx::report
