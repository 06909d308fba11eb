// The library's modules exist once it has started: loading libjrxlib.so
// starts it from the process's command line, unless the process was started
// with JRX_START_ON_LOAD=0 and calls JRXLibStartup itself (see JRXLib.h).
#pragma once

#include "services/base/date_time.h"
#include "services/base/error.h"
#include "services/base/export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace jrx::db {
class Connection;
class Query;
class StoredProc;
} // namespace jrx::db

// The company data module: the one object through which the library reaches
// the company database, its shared query objects, the server's date and time,
// the activity log, the application-wide error handler, and the business
// services of the host suite (document numbering, stock on hand, customer
// balance and credit, prices and tax rates, period lock, simple search).
//
// One instance per loaded library, reachable through DM; created by the
// start-up after DmConfig (which must exist for the module's whole life) and
// freed by JRXLibClose.
//
// Ownership: every component, shared query and object made by CreateUniQuery
// or CreateUniStoredProc is a Qt child of the module and goes with it; a
// caller that is done with a factory-made object may delete it earlier.
//
// Errors: database failures raise jrx::db::DbError to the caller; nothing is
// caught inside a service. Business refusals are told in a message box and
// returned as false (or 0). From its construction until its destruction the
// module is the application-wide error handler (ApplicationEvents1Exception).
class JRX_EXPORT TDM : public QObject {
    Q_OBJECT
public:
    // Builds the components, installs ApplicationEvents1Exception as the
    // application-wide error handler, then runs DataModuleCreate. An error
    // raised by DataModuleCreate goes to that handler and is not raised: the
    // module exists all the same, with the start-up steps after the failing
    // one not done (no shared queries when the connection failed).
    explicit TDM(QObject* owner = nullptr);
    // Puts the platform's default error report back in force.
    ~TDM() override;

    // --- Components (owned by the module) ---------------------------------

    // The company connection; its before-connect step is PGDATABeforeConnect.
    // The print dialog's and the lookup dialog's queries run on it too.
    jrx::db::Connection* PGDATA = nullptr;
    // useraddlog(getbranchcode, getuserid, getmenuid, getfunctionlistid,
    // getdocumentid, getremark, getcomputerip); used by UserLog.
    jrx::db::StoredProc* SpAddLog = nullptr;
    // "select newdocumentno (:getdoccode, :getdocyear)newdocno"; NextDocNo.
    jrx::db::Query* QNextDocNo = nullptr;
    // The customer's CreditLimit and Balance, parameter ChkId; CreditOk.
    jrx::db::Query* QChkCredit = nullptr;

    // --- Public fields, in declaration order -------------------------------

    QString ProgramPath; // the working directory at start-up, ending in "/"
    bool DocNoAuto = false; // set by GetDocumentNoLength
    jrx::TDateTime TranOracleDate; // newest "Y" transfer date (PGSQL), else GetTimeServer()

    QString BranchCode; // config.BranchCode, as stored; written by UserLog

    // The twelve shared query objects, made once by CreateAllQuery and reused
    // (the statement is never changed, so the server prepares each only once).
    jrx::db::Query* QConfig = nullptr; // the config row; open from start-up on
    jrx::db::Query* QChkPeriod = nullptr; // accountperiod, newest year first
    jrx::db::Query* QOracle = nullptr; // newest trandate of status "Y"
    jrx::db::Query* QStockUnitPrice = nullptr; // :getproduct, :gettype
    jrx::db::Query* QProductPrice = nullptr; // :getproduct, :getunits, :gettype
    jrx::db::Query* QPromotion = nullptr; // :pid, :uid, :tid, :cid, :pdate
    jrx::db::Query* QDocConvert = nullptr; // :getcode, :getyear
    jrx::db::Query* QDocumentNo = nullptr; // :getcode, :getyear
    jrx::db::Query* QTax = nullptr; // all tax codes
    jrx::db::Query* QTaxrate = nullptr; // :GetCode (the tax row's id)
    jrx::db::Query* QTransport = nullptr; // transport codes
    jrx::db::Query* QCustomerProductPrice = nullptr; // :ProductUnits, :Customer

    int32_t ConfirmColor = 0; // start-up: 16711680 (blue)

    // Function identifiers written to the activity log; set by the start-up
    // (0 until then).
    int32_t FLogon = 0; // 0
    int32_t FInsert = 0; // 1
    int32_t FModify = 0; // 2
    int32_t FDelete = 0; // 3
    int32_t FClosePos = 0; // 4
    int32_t FViewDoc = 0; // 5
    int32_t FPrintDoc = 0; // 6
    int32_t FReport = 0; // 7
    int32_t FGenGL = 0; // 8
    int32_t FPostGL = 0; // 9
    int32_t FCloseMon = 0; // 10
    int32_t FCancelPos = 0; // 11
    int32_t FApproved = 0; // 12; also the authorization dialog's function number
    int32_t FUnderPrx = 0; // 13
    int32_t FPrice0 = 0; // 14
    int32_t FError = 0; // 9999
    int32_t FPosF3 = 0; // 15

    int32_t PriceQnty = 0; // set by GetPrice (always 0)
    QString PriceDisc; // set by GetPrice: the promotion's discount text
    bool CalculateFrac = false; // never set by the library; read by GetPrice
    int32_t BKColor = 0; // start-up: 16311512 (light blue)

    // --- Core ---------------------------------------------------------------

    // The start-up: colours, ProgramPath, reconnects PGDATA, CreateAllQuery,
    // TranOracleDate, opens QConfig and reads BranchCode, sets the function
    // identifiers. Raises the first error it meets, leaving later steps undone.
    void DataModuleCreate();
    // Makes the shared queries that do not exist yet; an existing one keeps
    // its statement. QOracle's lines follow DmConfig->DatabaseType as it is
    // at the time of the call ("PGSQL" or "MSSQL", exact).
    void CreateAllQuery();

    // The server's current date (midnight on PostgreSQL) or date and time;
    // the local date and time when PGDATA is not connected or the server gives
    // no row. Raises DbError for a kind other than exactly "PGSQL"/"MSSQL".
    jrx::TDateTime GetDateServer();
    jrx::TDateTime GetTimeServer();

    int32_t Year(jrx::TDateTime GetDateTime) const;
    int32_t Month(jrx::TDateTime GetDateTime) const;
    int32_t Day(jrx::TDateTime GetDateTime) const;

    // A new closed query with no statement on PGDATA, owned by the module.
    void CreateUniQuery(jrx::db::Query*& UniQueryObject);
    // A new, unprepared stored procedure on PGDATA, owned by the module.
    void CreateUniStoredProc(const QString& StoredProcName, jrx::db::StoredProc*& UniStoredProcObject);

    // Writes one activity-log entry through SpAddLog with BranchCode,
    // DmConfig's UserId and MenuId and the local IP address ("" when none).
    // Raises DbError when useraddlog fails.
    void UserLog(int32_t FunctionId, int32_t Document, const QString& Remark);

    // The application-wide handler of errors no code handled: the Thai
    // connection message for any message holding "cannot connect to database"
    // (any case), nothing for "Invalid pointer operation" alone (blanks and
    // case ignored), the message unchanged otherwise; shown with
    // DmConfig->ShowMessage.
    void ApplicationEvents1Exception(const jrx::Error& E);

    // --- The company connection's set-up -------------------------------------

    // Normalises DmConfig's DatabaseName (trimmed, lower case) and ParamNo
    // (trimmed), then applies provider, port, server, account and database to
    // PGDATA, closing it first. An unknown kind is told in the plain message
    // box and changes nothing. Always true.
    bool ConnectDatabase(const QString& DatabaseType);
    // PGDATA's before-connect step: re-reads the kind into DmConfig's
    // DatabaseType and calls ConnectDatabase with it.
    void PGDATABeforeConnect();
    // Starts the company connection on a thread of its own, with the settings
    // ConnectDatabase would give it for this kind, server and database, so
    // that the start-up's other work overlaps it; the module's first connect
    // takes it over. Only once the configuration lists the database. Nothing
    // for an unknown kind.
    static void ConnectAhead(const QString& DatabaseType, const QString& Server, const QString& DatabaseName);

    // --- Document numbering -------------------------------------------------

    // newdocumentno(DocCode, Year(Docdate)); "" when the function gives NULL.
    QString NextDocNo(const QString& DocCode, jrx::TDateTime Docdate);
    // The number length of DocumentCode in config's RunYear, through
    // docnoconvert first; sets DocNoAuto from the code's own series. 0, after
    // the plain-box message, when the code has no series that year.
    int32_t GetDocumentNoLength(const QString& DocumentCode);

    // --- Stock on hand --------------------------------------------------------

    // Posts the old line, then the new line, through update_productonhand.
    // A product whose Negative is not "Y" may not fall below zero at the end
    // of the line's month: that line is refused with a message and the result
    // is false (a refused old line skips the new line; a posting made before
    // the refusal stays). The check and the posting of a line hold that
    // product unit's stock in its branch and warehouse against other sessions.
    // Without a host transaction the call is one transaction: an error or a
    // lost session undoes every posting of the call. Raises jrx::Error, before
    // anything is sent, for a quantity that is NaN, infinite or beyond double
    // precision (also once converted to stock units). ChkNegative has no
    // effect.
    bool UpdateProductOnHand(const QString& BranchCode, int32_t ProductUnits, int32_t OldProductUnits,
                             int32_t Warehouse, int32_t OldWarehouse, long double Quantity, long double OldQuantity,
                             jrx::TDateTime DocDate, jrx::TDateTime OldDocDate, bool ChkNegative);

    // --- Customer balance and credit ----------------------------------------

    // Takes the old amounts off oldcustomer at OldDocDate (negated), then puts
    // the new amounts on customer at DocDate, through update_customerbalance;
    // both calls are always made. True when both completed. Without a host
    // transaction the two calls are one transaction: when the second fails
    // (or the session is lost) the first is undone. Raises jrx::Error naming
    // the argument, before anything is sent, for an amount that is NaN,
    // infinite or beyond double precision.
    bool UpdateCustomerBalance(const QString& BranchCode, int32_t customer, int32_t oldcustomer, jrx::TDateTime DocDate,
                               jrx::TDateTime OldDocDate, long double balance, long double oldbalance,
                               long double chqdue, long double oldchqdue, long double chqwait, long double oldchqwait,
                               long double chqrtd, long double oldchqrtd);
    // Whether a credit sale of Total fits the customer's credit limit, or an
    // authorizer approved it (logged with FApproved). Balance, Total and the
    // limit are compared in whole satang, as the columns hold them. Raises
    // jrx::Error, before anything is read, for a Total that is not finite.
    bool CreditOk(int32_t CustomerId, long double Total);

    // --- Prices and tax rates -----------------------------------------------

    // The unit price: customer price level (or price type 19) when positive,
    // else the customer's promotion, else an all-customer promotion, else the
    // list price; 0 when none. Sets PriceDisc and PriceQnty (0).
    long double GetPrice(int32_t Customer, int32_t ProductId, int32_t UnitId, int32_t PriceTypeId,
                         jrx::TDateTime PDate);
    // The Rate of the Tax row whose Id is TaxCode; 0 when there is none.
    long double GetTaxRate(int32_t TaxCode);

    // --- Accounting period lock ---------------------------------------------

    // False, after the plain-box message, when InputDate lies in a locked
    // period (first matching period, newest year first); true otherwise.
    bool PeriodCanModify(jrx::TDateTime InputDate);

    // --- Simple search ------------------------------------------------------

    // Shows the reusable simple search over TableName; true when the user
    // chose a row (its CodeField value is then FrSimpleSearch->SelectedCode).
    bool SimpleSearch(const QString& SearchCaption, const QString& CodeField, const QString& DescField,
                      const QString& Filter, const QString& TableName);

    // Raises DbError ("cannot connect to database: ...") when the start-up
    // ended before CreateAllQuery, so a service has no shared query to run.
    void requireSharedQueries() const;

private:
    // What the module keeps to itself (Fr_DM_private.h), so that it can
    // change without changing what a host's binary sees of the class.
    struct Private;
    const std::unique_ptr<Private> d;
};

// The module of the loaded library; null before the start-up has created it
// and after JRXLibClose.
extern JRX_EXPORT TDM* DM;
