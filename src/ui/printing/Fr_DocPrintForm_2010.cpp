#include "ui/printing/Fr_DocPrintForm_2010.h"

#include "engine/text/text_layout.h"
#include "services/base/logging.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/deployment_settings.h"
#include "services/core/text_normalize.h"
#include "services/db/query.h"
#include "ui/net/ftp_client.h"
#include "ui/net/web_request.h"
#include "ui/printing/approval_export.h"
#include "ui/printing/approval_files.h"
#include "ui/printing/approval_kind.h"
#include "ui/printing/approval_upload.h"
#include "ui/printing/current_printer.h"
#include "ui/printing/library_report_context.h"
#include "ui/printing/mail_request.h"
#include "ui/printing/report_output.h"
#include "ui/printing/unattended_run.h"
#include "ui/widgets/application.h"
#include "ui/widgets/error_guard.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/ui_thread.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <chrono>
#include <memory>
#include <utility>

// Resources of a static library must be registered by name, from outside
// any namespace.
static void registerPrintingGlyphs()
{
    Q_INIT_RESOURCE(printing_glyphs);
}

TFrDocPrintForm_2010* FrDocPrintForm_2010 = nullptr;

namespace {

using jrx::ui::guarded;

// The buttons' icons, made once for the application: each new icon puts its
// pixmaps into Qt's pixmap cache under keys of its own, so icons made for
// every dialog piled up there. They go with the application object, as
// pixmaps must.
class GlyphIcons : public QObject {
public:
    using QObject::QObject;
    QHash<QString, QIcon> icons;
};

QIcon glyph(const QString& name)
{
    static QPointer<GlyphIcons> made;
    if (!made)
        made = new GlyphIcons(QCoreApplication::instance());
    QIcon& icon = made->icons[name];
    if (icon.isNull()) {
        icon.addFile(QStringLiteral(":/printing/glyphs/%1.png").arg(name));
        icon.addFile(QStringLiteral(":/printing/glyphs/%1_disabled.png").arg(name), QSize(16, 16), QIcon::Disabled);
    }
    return icon;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place,
                        const QString& glyphName)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false); // Enter in the grid presses no button
    if (!glyphName.isEmpty()) {
        button->setIcon(glyph(glyphName));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

jrx::db::Query* makeQuery(QObject* owner, const QStringList& lines)
{
    auto* query = new jrx::db::Query(owner);
    query->setConnection(DM ? DM->PGDATA : nullptr);
    query->setSql(lines);
    return query;
}

// The first layout of a form code. The SQL Server form ("Top 1") is a syntax
// error on PostgreSQL, which has "limit" instead.
QStringList firstFormSql()
{
    if (DmConfig && DmConfig->DatabaseType == QStringLiteral("PGSQL")) {
        return {QStringLiteral("Select * From SystemForm "), QStringLiteral("Where FormCode = :GetStr"),
                QStringLiteral("Order By FormOrderNo"), QStringLiteral("limit 1")};
    }
    return {QStringLiteral("Select Top 1 * From SystemForm "), QStringLiteral("Where FormCode = :GetStr"),
            QStringLiteral("Order By FormOrderNo")};
}

} // namespace

TFrDocPrintForm_2010::TFrDocPrintForm_2010(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    registerPrintingGlyphs();

    QSystemForm = makeQuery(this,
                            {QStringLiteral("Select FormDesc, FrfName, FormCode, ShowPrintPreview from SystemForm "),
                             QStringLiteral("Where FormCode = :GetStr")});
    QSystemForm2 = makeQuery(this, firstFormSql());
    QFTPConfig = makeQuery(
        this,
        {QStringLiteral("Select *"), QStringLiteral("From FTPConfig"), QStringLiteral("Where FTPType = :FTPType")});
    QChkAP = makeQuery(this, {QStringLiteral("Select Approved From SoHd"), QStringLiteral("Where SoNo = :DocNo")});

    frxReport1 = std::make_unique<jrx::printing::ReportOutput>();
    IdFTP1 = std::make_unique<jrx::net::FtpClient>(jrx::printing::approvalFtpSettings());
    WebBrowser1 = new jrx::net::WebRequest(this);
    connect(WebBrowser1, &jrx::net::WebRequest::navigateComplete, this,
            guarded([this] { WebBrowser1NavigateComplete2(); }));
    connect(WebBrowser1, &jrx::net::WebRequest::statusTextChange, this,
            guarded([this](const QString& text) { WebBrowser1StatusTextChange(text); }));
    WebBrowser1->setTimeout(std::chrono::seconds(jrx::core::deploymentSettings().mailTimeoutSec));
    connect(WebBrowser1, &jrx::net::WebRequest::navigateError, this,
            guarded([this](const QString&, int, const QString& reason) { WebBrowser1NavigateError(reason); }));
}

// Approval files still being written read the report.
TFrDocPrintForm_2010::~TFrDocPrintForm_2010()
{
    m_approvalExport.reset();
}

void TFrDocPrintForm_2010::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Building a process's first controls (Qt's style and font database)
        // takes about as long as preparing and writing the approval files,
        // which need no control: both go on at once. The queries come first,
        // for the host's event handlers may use the connection while the
        // controls are built.
        startShowStep();
        if (!SystemFormList)
            buildControls();
    }
    QDialog::setVisible(visible);
}

void TFrDocPrintForm_2010::buildControls()
{
    setWindowTitle(QStringLiteral("พิมพ์เอกสาร"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(386, 314);

    m_gridModel = new QStandardItemModel(0, 1, this);
    m_gridModel->setHorizontalHeaderLabels({QStringLiteral("กรุณาเลือกฟอร์มที่ต้องการพิมพ์")});
    SystemFormList = new QTableView(this);
    SystemFormList->setObjectName(QStringLiteral("SystemFormList"));
    SystemFormList->setGeometry(0, -6, 386, 247);
    SystemFormList->setModel(m_gridModel);
    SystemFormList->setToolTip(QStringLiteral("คลิ๊กฟอร์มที่จะพิมพ์"));
    SystemFormList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SystemFormList->setSelectionBehavior(QAbstractItemView::SelectRows);
    SystemFormList->setSelectionMode(QAbstractItemView::SingleSelection);
    SystemFormList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SystemFormList->verticalHeader()->hide();
    SystemFormList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SystemFormList->setColumnWidth(0, 60 * SystemFormList->fontMetrics().averageCharWidth());
    SystemFormList->setContextMenuPolicy(Qt::CustomContextMenu);
    SystemFormList->installEventFilter(this);
    connect(SystemFormList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current) {
                if (current.isValid())
                    QSystemForm->moveTo(current.row());
            }));

    PopFormName = new QMenu(this);
    frf1 = PopFormName->addAction(QStringLiteral("แสดงชื่อฟอร์ม.frf"));
    connect(frf1, &QAction::triggered, this, guarded([this] { frf1Click(); }));
    connect(SystemFormList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopFormName->popup(SystemFormList->viewport()->mapToGlobal(at)); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 242, 390, 123);

    BtExPDF = makeButton(Panel1, QStringLiteral("BtExPDF"), QStringLiteral("ส่งเรื่องขออนุมัติ"), {138, 86, 102, 25}, {});
    BtExPDF->setCursor(Qt::PointingHandCursor);
    BtExPDF->hide();
    BDisplay = makeButton(Panel1, QStringLiteral("BDisplay"), QStringLiteral("แสดง"), {6, 10, 81, 23},
                          QStringLiteral("display"));
    BDisplay->setToolTip(QStringLiteral("แสดงบนจอภาพ"));
    BDisplay->setCursor(Qt::PointingHandCursor);
    BPrint =
        makeButton(Panel1, QStringLiteral("BPrint"), QStringLiteral("พิมพ์"), {93, 9, 75, 25}, QStringLiteral("print"));
    BPrint->setAccessibleDescription(QStringLiteral("พิมพ์เอกสารออกทางเครื่องพิมพ์"));
    BSetPrinter = makeButton(Panel1, QStringLiteral("BSetPrinter"), QStringLiteral("กำหนดเครื่องพิมพ์"), {173, 9, 130, 25},
                             QStringLiteral("setprinter"));
    BSetPrinter->setAccessibleDescription(QStringLiteral("กำหนดเครื่องพิมพ์"));
    BExit =
        makeButton(Panel1, QStringLiteral("BExit"), QStringLiteral("ไม่พิมพ์"), {309, 9, 75, 25}, QStringLiteral("exit"));
    BExit->setAccessibleDescription(QStringLiteral("ยกเลิกการพิมพ์ (ไม่ต้องการพิมพ์)"));

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(6, 40, 378, 21);

    connect(BtExPDF, &QPushButton::clicked, this, guarded([this] { BtExPDFClick(); }));
    connect(BDisplay, &QPushButton::clicked, this, guarded([this] { BDisplayClick(); }));
    connect(BPrint, &QPushButton::clicked, this, guarded([this] { BPrintClick(); }));
    connect(BSetPrinter, &QPushButton::clicked, this, guarded([this] { BSetPrinterClick(); }));
    connect(BExit, &QPushButton::clicked, this, guarded([this] { BExitClick(); }));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, 290, 386, 19);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(120);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFixedWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->hide();

    setTabOrder(SystemFormList, BtExPDF);
    setTabOrder(BtExPDF, BDisplay);
    setTabOrder(BDisplay, BPrint);
    setTabOrder(BPrint, BSetPrinter);
    setTabOrder(BSetPrinter, BExit);
    setTabOrder(BExit, Edit1);
}

void TFrDocPrintForm_2010::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); })();
}

bool TFrDocPrintForm_2010::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SystemFormList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        guarded([this, key] { SystemFormListKeyDown(key); })();
        return key == Qt::Key_F11;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrDocPrintForm_2010::done(int result)
{
    guarded([this] { FormClose(); })();
    QDialog::done(result);
}

void TFrDocPrintForm_2010::FormShow()
{
    Edit1->clear();
    // The grid lists the layouts once their query has run, whatever failed
    // after it.
    if (QSystemForm->active())
        fillGrid();
    if (m_showStepFailure)
        std::rethrow_exception(std::exchange(m_showStepFailure, nullptr));
    finishApprovalExport();
    StatusPanel0->setText(QStringLiteral("Wait..."));
    BtExPDFClick();
}

// The show step up to the approval files. A failure ends it there; FormShow
// reports it once the controls exist.
void TFrDocPrintForm_2010::startShowStep()
{
    m_showStepFailure = nullptr;
    m_approvalExport.reset();
    try {
        // An earlier call that lost its session may have left the user's row
        // closed, and the layouts read it.
        DmConfig->ReopenReportDatasets();
        DmConfig->QCompanyConfig->setParamText(QStringLiteral("GetName"), DmConfig->DatabaseName);

        QSystemForm->close();
        QSystemForm->setParamText(QStringLiteral("GetStr"), FormCode + QStringLiteral(".fr3"));
        QSystemForm->open();

        QSystemForm2->close();
        QSystemForm2->setParamText(QStringLiteral("GetStr"), FormCode + QStringLiteral(".fr3"));
        QSystemForm2->open();

        const QString templatePath = DmConfig->ProgramPath + QSystemForm2->fieldAsText(QStringLiteral("FrfName"));
        frxReport1->setupTemplate(templatePath, GetDocNo);
        startApprovalExport(templatePath);
    } catch (...) {
        m_showStepFailure = std::current_exception();
    }
}

void TFrDocPrintForm_2010::fillGrid()
{
    m_gridModel->removeRows(0, m_gridModel->rowCount());
    for (QSystemForm->first(); !QSystemForm->eof(); QSystemForm->next())
        m_gridModel->appendRow(new QStandardItem(QSystemForm->fieldAsText(QStringLiteral("FormDesc"))));
    QSystemForm->first();
    if (m_gridModel->rowCount() > 0)
        SystemFormList->setCurrentIndex(m_gridModel->index(0, 0));
}

void TFrDocPrintForm_2010::startApprovalExport(const QString& templatePath)
{
    // A blank page would reach the approver as an empty document, and nobody
    // would be told: nothing is exported or sent, and the user learns why.
    if (frxReport1->isEmpty())
        throw jrx::Error(QStringLiteral("ไม่ได้ส่งเรื่องขออนุมัติ: แบบฟอร์ม %1 ไม่มีรายงานให้ส่ง "
                                        "(ไม่พบไฟล์ %2 หรือไฟล์ไม่มีเนื้อหา)")
                             .arg(FormCode, templatePath));
    m_exportedTemplate = templatePath;
    m_exportClock.start();
    ExportedPageFiles.clear();
    m_approvalExport = std::make_unique<jrx::printing::ApprovalExportInBackground>(
        *frxReport1, jrx::printing::ApprovalFiles(jrx::core::deploymentSettings().approvalDir, GetDocNo));
}

// Each export is one line of the log, so an operator can tell afterwards what
// went out for approval and how long it took.
void TFrDocPrintForm_2010::finishApprovalExport()
{
    const auto exportDone = qScopeGuard([this] { m_approvalExport.reset(); });
    ExportedPageFiles = m_approvalExport->finish();
    qCInfo(jrx::lcReport).noquote() << QStringLiteral("exported form %1, template %2, to %3: %4 page(s) in %5 ms")
                                           .arg(FormCode, m_exportedTemplate, m_approvalExport->files().pdfPath())
                                           .arg(ExportedPageFiles.size())
                                           .arg(m_exportClock.elapsed());
}

void TFrDocPrintForm_2010::FormClose()
{
    WebBrowser1->stop();
}

QString TFrDocPrintForm_2010::currentFrfName() const
{
    return QSystemForm->fieldAsText(QStringLiteral("FrfName"));
}

void TFrDocPrintForm_2010::showTemplatePath()
{
    jrx::ui::showPlainMessage(DmConfig->ProgramPath + currentFrfName());
}

void TFrDocPrintForm_2010::SystemFormListKeyDown(int key)
{
    if (key == Qt::Key_F11)
        showTemplatePath();
}

void TFrDocPrintForm_2010::frf1Click()
{
    if (!QSystemForm->isEmpty())
        showTemplatePath();
}

void TFrDocPrintForm_2010::BDisplayClick()
{
    frxReport1->clear();
    frxReport1->setupTemplate(DmConfig->ProgramPath + currentFrfName(), GetDocNo);
    frxReport1->preview(jrx::printing::currentPrinterName(), this);
}

void TFrDocPrintForm_2010::BPrintClick()
{
    if (DM && jrx::core::trimBlanks(DM->ProgramPath).isEmpty())
        DM->ProgramPath = QDir::currentPath();
    frxReport1->clear();
    frxReport1->setPrintAndSetupInPreview(QSystemForm->fieldAsText(QStringLiteral("ShowPrintPreview")) ==
                                          QStringLiteral("Y"));
    frxReport1->setupTemplate(DmConfig->ProgramPath + currentFrfName(), GetDocNo);
    frxReport1->setVariable(QStringLiteral("UserCode"),
                            jrx::printing::quotedLiteral(jrx::core::trimBlanks(DmConfig->UserCode)));
    frxReport1->print(jrx::printing::currentPrinterName());
}

void TFrDocPrintForm_2010::BSetPrinterClick()
{
    jrx::printing::runPrinterSetup(this);
}

void TFrDocPrintForm_2010::BExitClick()
{
    close();
}

void TFrDocPrintForm_2010::BtExPDFClick()
{
    using namespace jrx::printing;
    const ApprovalKind kind = approvalKindOf(FormCode);
    const FtpConfigRow mail = readFtpConfig(*QFTPConfig, QStringLiteral("APPROVEDTOMAIL"));
    const FtpConfigRow ftp = readFtpConfig(*QFTPConfig, QStringLiteral("APPROVEDTOFTP"));
    QFTPConfig->close();

    MailRequest request;
    request.host = jrx::core::trimBlanks(mail.host);
    request.webType = kind.webType;
    request.docNo = GetDocNo;
    DmConfig->QUserName->close();
    DmConfig->QUserName->setParamInteger(QStringLiteral("UserId"), DmConfig->UserId);
    DmConfig->QUserName->open();
    request.mailFrom = DmConfig->QUserName->fieldAsText(QStringLiteral("Email"));
    request.dbName = jrx::core::asciiUpper(jrx::core::trimBlanks(DmConfig->DatabaseName));
    const QStringList pages = ExportedPageFiles.mid(0, kMaxApprovalPages);
    request.totalPages = int(pages.size());
    request.remark = Remark;

    const ApprovalFiles files(jrx::core::deploymentSettings().approvalDir, GetDocNo);
    uploadApprovalFiles(*IdFTP1, ftp, kind.ftpFolder, files, pages);

    const QString address = mailRequestAddress(request);
    m_mailHost = request.host;
    m_confirmWhenSent = false;
    WebBrowser1->navigate(address, true);
    Edit1->setText(address);
    Edit1->setCursorPosition(0);

    QChkAP->close();
    QChkAP->setParamText(QStringLiteral("DocNo"), GetDocNo);
    QChkAP->open();
    // Told once the endpoint has answered with success, never before: the
    // request runs on while the dialog opens.
    m_confirmWhenSent =
        SendMailAuto == QStringLiteral("Y") && QChkAP->fieldAsText(QStringLiteral("Approved")) == QStringLiteral("N");
    QChkAP->close();
}

void TFrDocPrintForm_2010::WebBrowser1NavigateComplete2()
{
    StatusPanel0->setText(QStringLiteral("Completed."));
    if (std::exchange(m_confirmWhenSent, false))
        jrx::ui::showPlainMessage(QStringLiteral("ระบบได้ทำการส่งเรื่องขอนุมัติไปเรียบร้อยแล้ว"));
}

void TFrDocPrintForm_2010::WebBrowser1StatusTextChange(const QString& text)
{
    StatusPanel1->setText(QStringLiteral("Status : ") + text);
}

void TFrDocPrintForm_2010::WebBrowser1NavigateError(const QString& reason)
{
    m_confirmWhenSent = false;
    StatusPanel0->setText(QStringLiteral("Failed."));
    StatusPanel1->setText(QStringLiteral("Status : ") + reason);
    const QString endpoint = m_mailHost.isEmpty() ? QStringLiteral("no mail endpoint is set (FTPConfig APPROVEDTOMAIL)")
                                                  : QStringLiteral("the mail endpoint %1: %2").arg(m_mailHost, reason);
    throw jrx::Error(QStringLiteral("The approval request of document %1 was not sent: %2.").arg(GetDocNo, endpoint));
}

void jrx::printing::ShowDocPrintForm(const QString& FormCode, const QString& DocNo, const QString& SendMailAuto,
                                     const QString& Remark)
{
    try {
        if (!jrx::ui::showOnUiThread(QStringLiteral("The print dialog"),
                                     [=] { ShowDocPrintForm(FormCode, DocNo, SendMailAuto, Remark); }))
            return;
    } catch (...) {
        jrx::ui::reportCurrentException();
        return;
    }
    // The one global holds the open dialog: a second dialog would replace it
    // and free it under the running modal loop.
    if (FrDocPrintForm_2010) {
        jrx::ui::reportError(jrx::Error(QStringLiteral("The print dialog is already open for document %1: "
                                                       "close it before printing document %2.")
                                            .arg(FrDocPrintForm_2010->GetDocNo, jrx::core::trimBlanks(DocNo))));
        return;
    }
    try {
        if (!DmConfig)
            throw jrx::Error(QStringLiteral("Cannot print: the library is not started."));
        // The show step lays out its first report before the dialog is
        // seen; the fonts get ready while the database answers its queries.
        jrx::report::TextLayouts::prepareInBackground();
        const auto preparationFinished = qScopeGuard(&jrx::report::TextLayouts::finishPreparation);
        jrx::ui::ensureApplication();
        auto dialog = std::make_unique<TFrDocPrintForm_2010>();
        FrDocPrintForm_2010 = dialog.get();
        dialog->GetDocNo = jrx::core::trimBlanks(DocNo);
        dialog->FormCode = FormCode;
        dialog->Remark = Remark;
        dialog->SendMailAuto = SendMailAuto;
        const auto unattended = jrx::printing::UnattendedRun::startIfAsked();
        dialog->exec();
        FrDocPrintForm_2010 = nullptr;
    } catch (...) {
        FrDocPrintForm_2010 = nullptr;
        jrx::ui::reportCurrentException();
    }
}
