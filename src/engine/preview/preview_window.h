#pragma once

#include "engine/layout/document.h"

#include <QFlags>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;

namespace jrx::report {

// Shows a prepared document page by page. The toolbar holds exactly the
// buttons it is given. Each button's action has an object name a caller or a
// test can find it by: "print", "exportPdf", "exportJpeg", "zoomIn",
// "zoomOut", "find" (with the line edit "findText"), "pageSetup",
// "firstPage", "previousPage", "nextPage", "lastPage" (with the label
// "pageNumber"). Errors of print and export are shown in a message box and
// never leave the event loop.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    enum Button {
        Print = 0x01,
        ExportPdf = 0x02,
        ExportJpeg = 0x04,
        Zoom = 0x08,
        Find = 0x10,
        PageSetup = 0x20,
        Navigation = 0x40,
        AllButtons = 0x7f,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    PreviewWindow(Document document, Buttons buttons, QWidget* parent = nullptr);

    // The CUPS queue the print button sends to (empty: the default queue).
    void setPrinterName(const QString& name) { m_printerName = name; }

    int pageCount() const { return int(m_document.pages.size()); }
    int currentPage() const { return m_page; } // 0-based
    void showPage(int index);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Marks every text that contains what (ignoring letter case) and shows
    // the next page holding one, from the current page on. Returns the number
    // of texts found in the whole document.
    int find(const QString& what);
    int highlightsOnPage() const { return int(m_highlights.size()); }
    QToolBar* toolBar() const { return m_toolBar; }

signals:
    // The page-setup button: the host chooses the settings and prepares the
    // report again.
    void pageSetupRequested();

private:
    QAction* addButton(const QString& name, const QString& text);
    void render();
    void print();
    void exportTo(bool pdf);

    Document m_document;
    QString m_printerName;
    int m_page = 0;
    double m_zoom = 1.0;
    QString m_findText;
    std::vector<QRectF> m_highlights; // on the current page, in points
    QToolBar* m_toolBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_findEdit = nullptr;
};

} // namespace jrx::report

Q_DECLARE_OPERATORS_FOR_FLAGS(jrx::report::PreviewWindow::Buttons)
