// Document numbers: issued by the database's newdocumentno, one series per
// document code and year.

#include "services/company/Fr_DM.h"

#include "services/core/ui_services.h"
#include "services/db/query.h"

QString TDM::NextDocNo(const QString& DocCode, jrx::TDateTime Docdate)
{
    QNextDocNo->close();
    QNextDocNo->prepare();
    QNextDocNo->setParamText(QStringLiteral("getdoccode"), DocCode);
    QNextDocNo->setParamInteger(QStringLiteral("getdocyear"), Year(Docdate));
    QNextDocNo->open();
    return QNextDocNo->fieldAsText(QStringLiteral("newdocno"));
}

int32_t TDM::GetDocumentNoLength(const QString& DocumentCode)
{
    requireSharedQueries();
    if (!QConfig->active())
        QConfig->open();
    const int32_t runYear = QConfig->fieldAsInteger(QStringLiteral("RunYear"));

    // A code numbered by another code's series takes that series' length.
    QDocConvert->close();
    QDocConvert->setParamText(QStringLiteral("getcode"), DocumentCode);
    QDocConvert->setParamInteger(QStringLiteral("getyear"), runYear);
    QDocConvert->open();
    if (!QDocConvert->isEmpty())
        return QDocConvert->fieldAsInteger(QStringLiteral("DocumentLength"));

    QDocumentNo->close();
    QDocumentNo->setParamText(QStringLiteral("getcode"), DocumentCode);
    QDocumentNo->setParamInteger(QStringLiteral("getyear"), runYear);
    QDocumentNo->open();
    if (!QDocumentNo->isEmpty()) {
        DocNoAuto = QDocumentNo->fieldAsText(QStringLiteral("AutoRun")) == QLatin1String("Y");
        return QDocumentNo->fieldAsInteger(QStringLiteral("DocumentLength"));
    }

    jrx::core::uiServices().showPlainMessage(QStringLiteral("ไม่พบรหัสเอกสาร ") + DocumentCode + QChar(13) +
                                             QStringLiteral("ปี ") + QString::number(runYear));
    DocNoAuto = false;
    return 0;
}
