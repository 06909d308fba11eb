#include "services/company/Fr_DM.h"

#include "services/company/Fr_DM_private.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/error_report.h"
#include "services/core/program_files.h"
#include "services/core/text_normalize.h"
#include "services/core/ui_services.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"
#include "services/utility/U_Utility.h"

#include <memory>

TDM* DM = nullptr;

using jrx::TDateTime;
using jrx::db::Query;
using jrx::db::StoredProc;

namespace {

const QString kPgsql = QStringLiteral("PGSQL");
const QString kMssql = QStringLiteral("MSSQL");

// The kind as other code compares it: exactly, letter case included.
QString databaseType()
{
    return DmConfig ? DmConfig->DatabaseType : QString();
}

} // namespace

TDM::TDM(QObject* owner) : QObject(owner), d(std::make_unique<Private>(*this))
{
    PGDATA = new jrx::db::Connection(this);
    PGDATA->settings() = Private::initialSettings();
    PGDATA->setBeforeConnect([this](jrx::db::Connection&) { PGDATABeforeConnect(); });

    SpAddLog = new StoredProc(this);
    SpAddLog->setConnection(PGDATA);
    SpAddLog->setProcName(QStringLiteral("useraddlog"));

    QNextDocNo = new Query(this);
    QNextDocNo->setConnection(PGDATA);
    QNextDocNo->setSql({QStringLiteral("select newdocumentno (:getdoccode, :getdocyear)newdocno")});

    jrx::ui::setErrorHandler([this](const jrx::Error& error) { ApplicationEvents1Exception(error); });

    QChkCredit = new Query(this);
    QChkCredit->setConnection(PGDATA);
    QChkCredit->setSql({
        QStringLiteral("Select C.CreditLimit,"),
        QStringLiteral("       (select coalesce(sum(total-rcptamount),0) from ivhd where customer = c.id and  "
                       "delflag='N' and total<>rcptamount and ivtype<>'B') -"),
        QStringLiteral("       (select coalesce(sum(total+rcptamount),0) from ccnhd where customer = c.id and  "
                       "delflag='N' and  -total <>rcptamount) +"),
        QStringLiteral("       (select coalesce(sum(total-rcptamount),0) from cdnhd where customer = c.id and "
                       "delflag='N' and  total<>rcptamount)  Balance"),
        QStringLiteral("From Customer C"),
        QStringLiteral("Where (C.Id=:ChkId)"),
    });

    // A failing start-up is shown by the handler just installed; the module
    // stays in existence so the host keeps running.
    try {
        DataModuleCreate();
    } catch (...) {
        jrx::ui::reportCurrentException();
    }
}

TDM::~TDM()
{
    jrx::ui::setErrorHandler({});
    // Queries and procedures may still talk to the connection while they go,
    // so they are freed before it (Qt would free the connection first, being
    // the oldest child).
    const QObjectList owned = children();
    for (QObject* child : owned) {
        if (child != PGDATA)
            delete child;
    }
    delete PGDATA;
}

void TDM::DataModuleCreate()
{
    ConfirmColor = 16711680;
    BKColor = 16311512;

    ProgramPath = jrx::core::programFolder();

    PGDATA->close();
    PGDATA->open();

    CreateAllQuery();

    if (databaseType() == kPgsql) {
        if (!QOracle->active())
            QOracle->open();
        TranOracleDate = QOracle->fieldAsDateTime(QStringLiteral("trandate"));
        QOracle->close();
    } else {
        TranOracleDate = GetTimeServer();
    }

    if (!QConfig->active())
        QConfig->open();
    BranchCode = QConfig->fieldAsText(QStringLiteral("BranchCode"));

    int32_t next = 0;
    for (int32_t* id : {&FLogon, &FInsert, &FModify, &FDelete, &FClosePos, &FViewDoc, &FPrintDoc, &FReport, &FGenGL,
                        &FPostGL, &FCloseMon, &FCancelPos, &FApproved, &FUnderPrx, &FPrice0})
        *id = next++;
    FError = 9999;
    FPosF3 = 15;
}

void TDM::Private::makeSharedQuery(Query*& field, const QStringList& lines)
{
    if (field)
        return;
    field = new Query(&module);
    field->setConnection(module.PGDATA);
    field->setSql(lines);
}

void TDM::requireSharedQueries() const
{
    // All twelve are made together, so the first stands for them all.
    if (!QConfig)
        throw jrx::db::DbError(
            QStringLiteral("cannot connect to database: the company database was not reached at start-up"));
}

void TDM::CreateAllQuery()
{
    d->makeSharedQuery(QConfig, {QStringLiteral("select * from config ")});
    d->makeSharedQuery(QChkPeriod,
                       {QStringLiteral("select *  "), QStringLiteral("from accountperiod "),
                        QStringLiteral("order by accountyear desc ")});

    QStringList oracle;
    if (databaseType() == kMssql)
        oracle << QStringLiteral("select top 1 trandate ");
    else if (databaseType() == kPgsql)
        oracle << QStringLiteral("select trandate ");
    oracle << QStringLiteral("from tranjrxtoaccess ") << QStringLiteral("where status= 'Y' ")
           << QStringLiteral("order by trandate desc ");
    if (databaseType() == kPgsql)
        oracle << QStringLiteral("limit 1 ");
    d->makeSharedQuery(QOracle, oracle);

    d->makeSharedQuery(QStockUnitPrice,
                       {QStringLiteral("select p.price,u.fraction,u.id "), QStringLiteral("from productprice p "),
                        QStringLiteral("inner join productunits u on (u.product=p.product) and (u.stockunitflag='Y') "),
                        QStringLiteral("where (p.product = :getproduct)  and (p.pricetype = :gettype) and "
                                       "(u.id=p.productunits) ")});
    d->makeSharedQuery(QProductPrice,
                       {QStringLiteral("select price "), QStringLiteral("from productprice "),
                        QStringLiteral("where (product = :getproduct) and (productunits = :getunits) and "
                                       "(pricetype = :gettype) ")});
    d->makeSharedQuery(
        QPromotion,
        {QStringLiteral("select price,discpercent "), QStringLiteral("from promotion_dt "),
         QStringLiteral("where product=:pid and productunits=:uid and pricetype=:tid and customer=:cid "),
         QStringLiteral("           and (:pdate between startdate and stopdate) "),
         QStringLiteral("order by id desc ")});
    d->makeSharedQuery(QDocConvert,
                       {QStringLiteral("select d.id, d.code, d.description, d.prefix, d.lastno, d.documentlength, "
                                       "d.autorun, d.doctype "),
                        QStringLiteral("from docnoconvert v "),
                        QStringLiteral("inner join documentno d on (v.documentno = d.id) "),
                        QStringLiteral("where (v.code = :getcode) and (v.docyear=:getyear) ")});
    d->makeSharedQuery(
        QDocumentNo,
        {QStringLiteral("select d.code, d.description, d.prefix, d.lastno, d.documentlength, d.autorun "),
         QStringLiteral("from documentno d "), QStringLiteral("where (d.code = :getcode) and (docyear=:getyear) ")});
    d->makeSharedQuery(
        QTax,
        {QStringLiteral("Select Id, Code, Rate "), QStringLiteral("From Tax "), QStringLiteral("Order By Code ")});
    d->makeSharedQuery(QTaxrate,
                       {QStringLiteral("Select Id, Code, Rate "), QStringLiteral("From Tax "),
                        QStringLiteral("Where (Id = :GetCode)")});
    d->makeSharedQuery(QTransport,
                       {QStringLiteral("Select Id, Code, Description, GroupCode "), QStringLiteral("From Misc "),
                        QStringLiteral("Where (GroupCode = 'TRANSPORT') "), QStringLiteral("Order By Code ")});
    d->makeSharedQuery(
        QCustomerProductPrice,
        {QStringLiteral("select C.Id Customer, "),
         QStringLiteral("       coalesce((Select Pc.price From ProductPrice Pc Where PriceType = C.PriceLevel And "
                        "Pc.ProductUnits = :ProductUnits), "),
         QStringLiteral("               (Select Pc.price From ProductPrice Pc Where PriceType = 19 And "
                        "Pc.ProductUnits = :ProductUnits)) Price "),
         QStringLiteral("from Customer C "), QStringLiteral("Where C.Id = :Customer ")});
}

TDateTime TDM::Private::serverDateTime(const QString& pgStatement)
{
    if (!module.PGDATA->connected())
        return TDateTime::now();

    Query* made = nullptr;
    module.CreateUniQuery(made);
    const std::unique_ptr<Query> query(made);
    query->close();
    // Any other kind leaves the statement empty, which the server refuses.
    if (databaseType() == kPgsql)
        query->addSql(pgStatement);
    else if (databaseType() == kMssql)
        query->addSql(QStringLiteral("SELECT GetDate() servertime"));
    query->open();
    const TDateTime result = query->isEmpty() ? TDateTime::now() : query->fieldAsDateTime(QStringLiteral("ServerTime"));
    query->close();
    return result;
}

TDateTime TDM::GetDateServer()
{
    return d->serverDateTime(QStringLiteral("SELECT CURRENT_DATE :: TIMESTAMP WITHOUT TIME ZONE servertime"));
}

TDateTime TDM::GetTimeServer()
{
    return d->serverDateTime(QStringLiteral("SELECT CURRENT_TIMESTAMP :: TIMESTAMP WITHOUT TIME ZONE servertime"));
}

int32_t TDM::Year(TDateTime GetDateTime) const
{
    return GetDateTime.date().year();
}

int32_t TDM::Month(TDateTime GetDateTime) const
{
    return GetDateTime.date().month();
}

int32_t TDM::Day(TDateTime GetDateTime) const
{
    return GetDateTime.date().day();
}

void TDM::CreateUniQuery(Query*& UniQueryObject)
{
    UniQueryObject = new Query(this);
    UniQueryObject->setConnection(PGDATA);
}

void TDM::CreateUniStoredProc(const QString& StoredProcName, StoredProc*& UniStoredProcObject)
{
    UniStoredProcObject = new StoredProc(this);
    UniStoredProcObject->setConnection(PGDATA);
    UniStoredProcObject->setProcName(StoredProcName);
}

void TDM::UserLog(int32_t FunctionId, int32_t Document, const QString& Remark)
{
    SpAddLog->close();
    SpAddLog->prepare();
    SpAddLog->setParamText(QStringLiteral("getbranchcode"), BranchCode);
    SpAddLog->setParamInteger(QStringLiteral("GetUserId"), DmConfig->UserId);
    SpAddLog->setParamInteger(QStringLiteral("GetMenuId"), DmConfig->MenuId);
    SpAddLog->setParamInteger(QStringLiteral("GetFunctionListId"), FunctionId);
    SpAddLog->setParamInteger(QStringLiteral("GetDocumentId"), Document);
    SpAddLog->setParamText(QStringLiteral("GetRemark"), Remark);
    SpAddLog->setParamText(QStringLiteral("getcomputerip"), GetLocalIP());
    SpAddLog->execProc();
}

void TDM::ApplicationEvents1Exception(const jrx::Error& E)
{
    const QString& message = E.message();
    QString shown;
    if (jrx::core::asciiUpper(message).contains(QLatin1String("CANNOT CONNECT TO DATABASE")))
        shown = QStringLiteral("ไม่สามารถติดต่อกับฐานข้อมูลได้ !!");
    else if (jrx::core::asciiUpper(jrx::core::trimBlanks(message)) == QLatin1String("INVALID POINTER OPERATION"))
        return;
    else
        shown = message;

    if (DmConfig)
        DmConfig->ShowMessage(shown);
    else
        jrx::core::uiServices().showDefaultErrorReport(shown);
}
