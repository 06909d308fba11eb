// The library's modules exist once it has started: loading libjrxlib.so
// starts it from the process's command line, unless the process was started
// with JRX_START_ON_LOAD=0 and calls JRXLibStartup itself (see JRXLib.h).
#pragma once

#include "services/base/date_time.h"
#include "services/base/export.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

namespace jrx::db {
class Connection;
class Query;
class StoredProc;
} // namespace jrx::db

// A query offered to report templates under a dataset name: templates read its
// current row as <name."column">. The query belongs to the module; the report
// leaves it open after use.
struct JRX_EXPORT TDmConfigDataset {
    QString name;
    jrx::db::Query* query = nullptr;
};

// The configuration data module: the connection to the configuration database,
// the run context every other unit reads and writes directly, the company
// configuration, and the message boxes of the whole library.
//
// One instance per loaded library, reachable through DmConfig; created by the
// start-up and freed by JRXLibClose. It owns its components (Qt children).
//
// Errors: database operations raise jrx::db::DbError to their caller, except
// where a member says otherwise. The database password never reaches a
// message, a log line or an error text.
class JRX_EXPORT TDmConfig : public QObject {
    Q_OBJECT
public:
    // Builds the components, then runs DataModuleCreate. A failure to connect
    // is shown by the platform's default error report and not raised: the
    // module exists all the same, without QUser.
    explicit TDmConfig(QObject* owner = nullptr);
    ~TDmConfig() override;

    // --- Components (owned by the module) ---------------------------------

    // Connection to "jrx_config_mkp"; its before-connect step is
    // PGDmConfigBeforeConnect, so every open re-reads the two files.
    jrx::db::Connection* PGDmConfig = nullptr;
    jrx::db::Query* QCompany = nullptr; // parameter getname
    jrx::db::Query* QCompanyConfig = nullptr; // parameter getname
    jrx::db::Query* QSoftware = nullptr; // no parameter
    jrx::db::Query* QUserName = nullptr; // parameter UserId; the current user's row
    // Made by CreateAllQuery; stays null when the connection failed at creation.
    jrx::db::Query* QUser = nullptr;

    // Report datasets: "FrxCompanyConfig" over QCompanyConfig and
    // "FrxUserName" over QUserName.
    TDmConfigDataset FrxCompanyConfig;
    TDmConfigDataset FrxUserName;

    // --- Run context ---------------------------------------------------------

    int32_t BKColor = 16311512; // message box background, blue*65536 + green*256 + red
    int32_t MenuId = 0; // host argument 1
    int32_t MenuNo = 0;
    int32_t UserId = 0; // host argument 2
    int32_t CompanyId = 0;
    int32_t SalesmanId = 0;
    QString UserCode;
    QString DatabaseName; // host argument 3, trimmed, lower case
    QString DatabaseType; // as read from databasetype.dat: "PGSQL" or "MSSQL"
    QString ParamNo; // host argument 4, trimmed, upper case
    jrx::TDateTime RunDate;
    QString UserFullName;
    bool ShowThai = false;
    bool EditSalePrice = false;
    QString PicturePath;
    QString DatabaseDesc;
    QString CurrentDatabase;
    QString HeaderLine1;
    QString HeaderLine2;
    QString HeaderLine3;
    QString ProgramPath; // the working directory at creation, ending in "/"
    bool CanAccess = false;
    bool CanAdd = false;
    bool CanModify = false;
    bool CanDelete = false;
    bool CanAppQuo = false;
    bool CanAppSO = false;
    bool CanAppIV = false;
    bool CanAppPo = false;
    bool CanAppTranWh = false;
    bool CanAppTranBranch = false;
    int32_t DefaultWH = 0;
    int32_t Pos_WareHouse = 0;
    QString Pos_TaxCode;
    double Pos_TaxRate = 0.0;
    QString Pos_Price_IE;
    int32_t Pos_PriceType = 0;
    bool Pos_SumDetail = false;
    QString Pos_Comport;
    QString Hint_New;
    QString Hint_Delete;
    QString Hint_Save;
    QString Hint_Exit;
    QString ConfirmDelete;
    QString MsgSave;
    QString MsgDel;
    bool DatabaseWEPGUV = false;

    // --- Operations ----------------------------------------------------------

    // Sets BKColor and ProgramPath, reopens PGDmConfig and makes QUser.
    // Raises the connection's DbError (the constructor shows it).
    void DataModuleCreate();
    void CreateAllQuery();

    // Loads the company whose database is DBName into the run context and
    // leaves QCompanyConfig, QCompany and QSoftware open on it. Returns false
    // after showing "Not Found Database : " + DBName when the configuration
    // database does not list it; the start-up ends there.
    bool GetCompanyConfig(const QString& DBName);

    // Opens again what the report datasets show, when a step that failed
    // (a lost session, a server restart) left it closed: QUserName on the
    // current user, QCompanyConfig on the company loaded at start-up. An
    // open query keeps its row. Raises the server's error when it cannot.
    void ReopenReportDatasets();

    // Column Filed of the user table's row UserId, or "" when there is no row.
    // Raises DbError "field not found" for a column the table lacks. Runs on
    // a query of its own, so QUserName (FrxUserName) keeps its row.
    QString GetUserNameTable(int32_t UserId, const QString& Filed);

    // The library's styled message boxes: modal, BKColor background, black
    // text, hand cursor on the buttons, centred over the main window or the
    // screen. ConfirmYes is true only when the user answers Yes.
    void ShowMessage(const QString& Msg);
    bool ConfirmYes(const QString& Msg);

    // databasetype.dat and Server.Dat in ProgramPath (first line, unchanged).
    QString GetDatabaseType();
    QString GetServerList();
    // Applies the configuration connection's settings for a kind; always true.
    bool DmCfgBeforeConnect(const QString& DatabaseType);
    // The before-connect step of PGDmConfig.
    void PGDmConfigBeforeConnect();
    // Starts the configuration connection on a thread of its own, with the
    // settings its before-connect step would give it for this kind and server,
    // so that the start-up's other work overlaps it; the module's first connect
    // takes it over. Nothing for an unknown kind.
    static void ConnectAhead(const QString& DatabaseType, const QString& Server);

    // Loads user UId's rights on menu MId and profile into the run context.
    // Does nothing for a kind other than "PGSQL"/"MSSQL"; raises jrx::Error
    // when QUser does not exist, DbError for database failures.
    void CheckRight(int32_t MId, int32_t UId);
    // " " + the menu's trimmed description + " " for MenuId, or "".
    QString FormCaption();

signals:
    // GetCompanyConfig found the company's row (the configuration lists the
    // database) and is about to read the rest; the start-up connects to the
    // company database from here while those queries run.
    void CompanyFound();

private:
    // What the module keeps to itself (Fr_DmConfig.cpp), so that it can
    // change without changing what a host's binary sees of the class.
    struct Private;
    const std::unique_ptr<Private> d;
};

// The module of the loaded library; null before the start-up and after
// JRXLibClose.
extern JRX_EXPORT TDmConfig* DmConfig;
