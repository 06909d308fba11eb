#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;

namespace jrx::db {
class Query;
}
namespace jrx::net {
class FtpClient;
class WebRequest;
} // namespace jrx::net
namespace jrx::printing {
class ApprovalExportInBackground;
class ReportOutput;
} // namespace jrx::printing

// The print dialog: lists the report layouts registered for a form code,
// previews or prints the chosen one for the document, lets the user pick the
// printer, and, every time it is shown, sends the document out for approval
// before it becomes visible (PDF and page images uploaded by FTP, then a
// request to the mail endpoint).
//
// Made, shown modally and freed by ShowDocPrintForm; one at a time, held in
// FrDocPrintForm_2010 while it is open. It owns every component below (Qt
// children or unique_ptr), the FTP connection left open by the dispatch
// included, which ends when the dialog is freed.
//
// Threads: it lives on the host's user-interface thread, and so does every
// use of the company connection: the show step's queries (the report's
// included) run there before the controls are built. Only the approval
// files are prepared and written on a worker, from rows already read, while
// the controls are built; FormShow waits for them before it goes on. So the
// host may use its connection from its own event handlers at any time.
//
// Errors: every handler runs guarded; an error reaches the application-wide
// error handler (the company module's) and the dialog stays open. An error in
// the show step ends the show step at that step, and the dialog still opens.
class TFrDocPrintForm_2010 : public QDialog {
    Q_OBJECT
public:
    explicit TFrDocPrintForm_2010(QWidget* owner = nullptr);
    ~TFrDocPrintForm_2010() override;

    // --- Public fields, set before the dialog is shown ----------------------
    QString GetDocNo; // blanks and control characters already trimmed
    QString FormCode; // as the host passed it
    QString Remark; // for the mail endpoint, as passed
    QString SendMailAuto; // "Y" asks for the approval confirmation

    // --- Controls ---------------------------------------------------------------
    QTableView* SystemFormList = nullptr; // over QSystemForm, one column FormDesc
    QWidget* Panel1 = nullptr;
    QPushButton* BDisplay = nullptr;
    QPushButton* BPrint = nullptr;
    QPushButton* BSetPrinter = nullptr;
    QPushButton* BExit = nullptr;
    QLineEdit* Edit1 = nullptr; // the mail request's address after the dispatch
    QPushButton* BtExPDF = nullptr; // never visible; its click is the dispatch
    QStatusBar* StatusBar1 = nullptr; // hidden
    QLabel* StatusPanel0 = nullptr; // "Wait..." / "Completed." / "Failed."
    QLabel* StatusPanel1 = nullptr; // the web request's status text
    QMenu* PopFormName = nullptr;
    QAction* frf1 = nullptr; // "แสดงชื่อฟอร์ม.frf"

    // --- Non-visual components -----------------------------------------------
    jrx::db::Query* QSystemForm = nullptr; // the grid's rows, parameter GetStr
    jrx::db::Query* QSystemForm2 = nullptr; // the first layout of the form code, GetStr
    jrx::db::Query* QFTPConfig = nullptr; // parameter FTPType
    jrx::db::Query* QChkAP = nullptr; // the sales order's Approved, parameter DocNo
    std::unique_ptr<jrx::printing::ReportOutput> frxReport1;
    std::unique_ptr<jrx::net::FtpClient> IdFTP1;
    jrx::net::WebRequest* WebBrowser1 = nullptr;

    // --- Handlers ---------------------------------------------------------------
    void FormShow();
    void FormClose();
    void SystemFormListKeyDown(int key);
    void frf1Click();
    void BDisplayClick();
    void BPrintClick();
    void BSetPrinterClick();
    void BExitClick();
    void BtExPDFClick();
    void WebBrowser1NavigateComplete2();
    void WebBrowser1StatusTextChange(const QString& text);
    // Tells the user the request failed (an error for the application-wide
    // handler) and why, also in the status line.
    void WebBrowser1NavigateError(const QString& reason);

    // The page images the show step's export wrote; the dispatch counts and
    // uploads exactly these, never images an older export left behind.
    QStringList ExportedPageFiles;

    void done(int result) override; // every way of closing runs FormClose
    void setVisible(bool visible) override; // showing starts the show step

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void startShowStep();
    void fillGrid();
    void showTemplatePath();
    QString currentFrfName() const;
    void startApprovalExport(const QString& templatePath);
    void finishApprovalExport();

    QStandardItemModel* m_gridModel = nullptr;
    QString m_mailHost; // of the last mail request
    bool m_confirmWhenSent = false; // the confirmation waits for the endpoint's success
    // From showing until FormShow: the first failure of the show step's
    // queries, and the approval files being written.
    std::exception_ptr m_showStepFailure;
    std::unique_ptr<jrx::printing::ApprovalExportInBackground> m_approvalExport;
    QString m_exportedTemplate;
    QElapsedTimer m_exportClock;
};

// The dialog while ShowDocPrintForm shows it; null otherwise.
extern TFrDocPrintForm_2010* FrDocPrintForm_2010;

namespace jrx::printing {

// Shows the print dialog for one document and returns when the user has
// closed it: trims DocNo, makes the dialog, sets its public fields, shows it
// modally and frees it. A call made while a dialog is already open (from a
// timer or message handler running inside its modal loop) is refused with a
// message and leaves the open dialog alone. Asked for from a thread other
// than the user-interface thread, it is refused or handed to that thread
// (ui_thread.h). Never throws: errors go to the
// application-wide error handler.
void ShowDocPrintForm(const QString& FormCode, const QString& DocNo, const QString& SendMailAuto,
                      const QString& Remark);

} // namespace jrx::printing
