#include "services/config/Fr_DmConfig.h"

#include "services/base/error.h"
#include "services/base/hidden.h"
#include "services/core/database_kind.h"
#include "services/core/program_files.h"
#include "services/core/text_normalize.h"
#include "services/core/ui_services.h"
#include "services/db/connection.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"

#include <QFile>

TDmConfig* DmConfig = nullptr;

using jrx::core::trimBlanks;

namespace {

const QString ConfigDatabase = QStringLiteral("jrx_config_mkp");

// The parameter names of MENUCAPTION, which differ between the two servers.
struct MenuCaptionParams {
    QString menuId, userId, userCode, access, add, modify, del, salesId;
};

const MenuCaptionParams SqlServerMenuCaption{
    QStringLiteral("MENUID"), QStringLiteral("USERID"),   QStringLiteral("USERCODE"), QStringLiteral("ACCESS_R"),
    QStringLiteral("ADD_R"),  QStringLiteral("MODIFY_R"), QStringLiteral("DELETE_R"), QStringLiteral("SALESID")};

const MenuCaptionParams PostgreSqlMenuCaption{QStringLiteral("getMenuid"),   QStringLiteral("getuserid"),
                                              QStringLiteral("putUSERCODE"), QStringLiteral("putACCESS_R"),
                                              QStringLiteral("putADD_R"),    QStringLiteral("putMODIFY_R"),
                                              QStringLiteral("putDELETE_R"), QStringLiteral("putSALESID")};

bool isYes(const QString& flag)
{
    return flag == QLatin1String("Y");
}

} // namespace

struct JRX_HIDDEN TDmConfig::Private {
    explicit Private(TDmConfig& module) : module(module) { }

    // PGDmConfig's settings before its before-connect step applies the files.
    static jrx::db::ConnectionSettings initialSettings();
    // A query on PGDmConfig, a child of the module.
    jrx::db::Query* makeQuery(const QStringList& sql);

    TDmConfig& module; // the module this part belongs to, which outlives it
    jrx::db::Query* userNameTable = nullptr; // GetUserNameTable's own query
};

TDmConfig::TDmConfig(QObject* owner) : QObject(owner), d(std::make_unique<Private>(*this))
{
    PGDmConfig = new jrx::db::Connection(this);
    PGDmConfig->settings() = Private::initialSettings();
    PGDmConfig->setBeforeConnect([this](jrx::db::Connection&) { PGDmConfigBeforeConnect(); });

    QCompany = d->makeQuery({
        QStringLiteral("select id,code, password, namethai, nameeng, shortname, "),
        QStringLiteral("  address1, address2, address3, address4, province, zip, "),
        QStringLiteral("  telephone, fax, email, logo, taxno, runyear"),
        QStringLiteral("from company"),
        QStringLiteral("where (id = (select distinct company from databaselist where databasename = :getname))"),
    });
    QCompanyConfig = d->makeQuery({
        QStringLiteral("select c.company, c.picturepath, c.public_price_ie, c.defaultwh,"),
        QStringLiteral("  c.pos1_wh, c.pos1_taxcode, c.pos1_price_ie, c.pos1_pricetype,"),
        QStringLiteral("  c.pos1_sumdetail, c.defaultposcomport,c.defaulttax,"),
        QStringLiteral("  c.defaultposmenuid,m.command,m.menuoption,"),
        QStringLiteral("  o.description, o.yearno,"),
        QStringLiteral("  p.id, p.code, p.password, p.namethai, p.nameeng, p.shortname,"),
        QStringLiteral("  p.address1, p.address2, p.address3, p.address4, p.province, p.zip,"),
        QStringLiteral("  p.telephone, p.fax, p.email, p.logo, p.taxno, p.installdate, p.runyear,"),
        QStringLiteral("  p.localserver, O.DatabaseName"),
        QStringLiteral("from companyconfig c"),
        QStringLiteral("inner join databaselist o on (o.company = c.company) "),
        QStringLiteral("inner join company p on (p.id = o.company)"),
        QStringLiteral("left outer join menu m on (m.id = c.defaultposmenuid)"),
        QStringLiteral("where (o.databasename = :getname)"),
    });
    QSoftware = d->makeQuery({QStringLiteral("select *"), QStringLiteral("from softwareconfig")});
    const QStringList userNameSql{QStringLiteral("Select *"), QStringLiteral("From UserName"),
                                  QStringLiteral("Where Id = :UserId")};
    QUserName = d->makeQuery(userNameSql);
    d->userNameTable = d->makeQuery(userNameSql);

    FrxCompanyConfig = {QStringLiteral("FrxCompanyConfig"), QCompanyConfig};
    FrxUserName = {QStringLiteral("FrxUserName"), QUserName};

    try {
        DataModuleCreate();
    } catch (const jrx::Error& error) {
        jrx::core::uiServices().showDefaultErrorReport(error.message());
    }
}

TDmConfig::~TDmConfig() = default;

jrx::db::ConnectionSettings TDmConfig::Private::initialSettings()
{
    return jrx::core::defaultConnectionSettings(QStringLiteral("JRX_Config_MKP"));
}

void TDmConfig::ConnectAhead(const QString& DatabaseType, const QString& Server)
{
    if (const auto settings =
            jrx::core::moduleConnectionSettings(Private::initialSettings(), DatabaseType, Server, ConfigDatabase))
        jrx::db::connectAhead(*settings);
}

jrx::db::Query* TDmConfig::Private::makeQuery(const QStringList& sql)
{
    auto* query = new jrx::db::Query(&module);
    query->setConnection(module.PGDmConfig);
    query->setSql(sql);
    return query;
}

void TDmConfig::DataModuleCreate()
{
    BKColor = 16311512;
    ProgramPath = jrx::core::programFolder();
    PGDmConfig->close();
    PGDmConfig->open();
    CreateAllQuery();
}

void TDmConfig::CreateAllQuery()
{
    QUser = d->makeQuery({
        QStringLiteral("select code, fullname,languageno,editsaleprice,approve_quo,approve_so,approve_iv,approve_po, "),
        QStringLiteral("approvetranwh,approvetranbranch "),
        QStringLiteral("from  username "),
        QStringLiteral("where id=:uid "),
    });
}

bool TDmConfig::GetCompanyConfig(const QString& DBName)
{
    DatabaseWEPGUV = DBName == QLatin1String("WEP") || DBName == QLatin1String("GUV");

    QCompanyConfig->close();
    QCompanyConfig->setParamText(QStringLiteral("getname"), DBName);
    QCompanyConfig->open();
    if (QCompanyConfig->isEmpty()) {
        ShowMessage(QStringLiteral("Not Found Database : ") + DBName);
        return false;
    }
    emit CompanyFound();

    const jrx::db::Query& row = *QCompanyConfig;
    const auto text = [&row](const char* column) { return row.fieldAsText(QLatin1String(column)); };
    const auto trimmed = [&text](const char* column) { return trimBlanks(text(column)); };
    CompanyId = row.fieldAsInteger(QStringLiteral("id"));
    PicturePath = text("picturepath");
    DefaultWH = row.fieldAsInteger(QStringLiteral("defaultwh"));
    DatabaseDesc = text("namethai");
    CurrentDatabase = DBName;
    Pos_WareHouse = row.fieldAsInteger(QStringLiteral("pos1_wh"));
    Pos_TaxCode = text("pos1_taxcode");
    Pos_Price_IE = text("pos1_price_ie");
    Pos_PriceType = row.fieldAsInteger(QStringLiteral("pos1_pricetype"));
    Pos_SumDetail = isYes(text("pos1_sumdetail"));
    Pos_Comport = text("defaultposcomport");
    HeaderLine1 = text("namethai");
    HeaderLine2 = trimmed("address1") + QLatin1Char(' ') + trimmed("address2") + QLatin1Char(' ') + trimmed("address3");
    HeaderLine3 = trimmed("address4") + QLatin1Char(' ') + trimmed("zip") + QStringLiteral(" เลขประจำตัวผู้เสียภาษี ") +
        trimmed("taxno");

    QCompany->close();
    QCompany->setParamText(QStringLiteral("getname"), DBName);
    QCompany->open();
    QSoftware->close();
    QSoftware->open();
    return true;
}

void TDmConfig::ReopenReportDatasets()
{
    if (!QUserName->active()) {
        QUserName->setParamInteger(QStringLiteral("UserId"), UserId);
        QUserName->open();
    }
    if (!QCompanyConfig->active() && !CurrentDatabase.isEmpty()) {
        QCompanyConfig->setParamText(QStringLiteral("getname"), CurrentDatabase);
        QCompanyConfig->open();
    }
}

QString TDmConfig::GetUserNameTable(int32_t UserId, const QString& Filed)
{
    QString result;
    d->userNameTable->close();
    d->userNameTable->setParamInteger(QStringLiteral("UserId"), UserId);
    d->userNameTable->open();
    if (!d->userNameTable->isEmpty())
        result = d->userNameTable->fieldAsText(Filed);
    d->userNameTable->close();
    return result;
}

void TDmConfig::ShowMessage(const QString& Msg)
{
    jrx::core::uiServices().showStyledMessage(Msg, BKColor);
}

bool TDmConfig::ConfirmYes(const QString& Msg)
{
    return jrx::core::uiServices().confirmStyled(Msg, BKColor);
}

QString TDmConfig::GetDatabaseType()
{
    const QString path = ProgramPath + jrx::core::kDatabaseKindFile;
    if (!QFile::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            created.write("MSSQL\n");
    }
    if (!QFile::exists(path)) {
        ShowMessage(QStringLiteral("ไม่พบ File databasetype.dat !!"));
        return {};
    }
    return jrx::core::readFirstLine(path).value_or(QString());
}

QString TDmConfig::GetServerList()
{
    return jrx::core::readFirstLine(ProgramPath + jrx::core::kServerFile).value_or(QString());
}

bool TDmConfig::DmCfgBeforeConnect(const QString& DatabaseType)
{
    const auto settings =
        jrx::core::moduleConnectionSettings(PGDmConfig->settings(), DatabaseType, GetServerList(), ConfigDatabase);
    if (!settings) {
        ShowMessage(jrx::core::unknownDatabaseKindMessage(DatabaseType));
        return true;
    }
    PGDmConfig->settings() = *settings;
    return true;
}

void TDmConfig::PGDmConfigBeforeConnect()
{
    DatabaseType = GetDatabaseType();
    DmCfgBeforeConnect(DatabaseType);
}

void TDmConfig::CheckRight(int32_t MId, int32_t UId)
{
    const MenuCaptionParams* names = nullptr;
    if (DatabaseType == QLatin1String("MSSQL"))
        names = &SqlServerMenuCaption;
    else if (DatabaseType == QLatin1String("PGSQL"))
        names = &PostgreSqlMenuCaption;
    else
        return;
    if (!QUser)
        throw jrx::Error(
            QStringLiteral("Cannot check the user's rights: the configuration database was not connected"));

    jrx::db::StoredProc proc;
    proc.setConnection(PGDmConfig);
    proc.setProcName(QStringLiteral("MENUCAPTION"));
    proc.unprepare();
    proc.prepare();
    proc.setParamInteger(names->menuId, MId);
    proc.setParamInteger(names->userId, UId);
    proc.execProc();
    UserCode = proc.paramAsText(names->userCode);
    CanAccess = isYes(proc.paramAsText(names->access));
    CanAdd = isYes(proc.paramAsText(names->add));
    CanModify = isYes(proc.paramAsText(names->modify));
    CanDelete = isYes(proc.paramAsText(names->del));
    SalesmanId = proc.paramAsInteger(names->salesId);
    proc.close();

    QUser->close();
    QUser->setParamInteger(QStringLiteral("Uid"), UId);
    QUser->open();
    const auto flag = [this](const char* column) { return isYes(QUser->fieldAsText(QLatin1String(column))); };
    UserFullName = QUser->fieldAsText(QStringLiteral("FullName"));
    ShowThai = QUser->fieldAsInteger(QStringLiteral("LanguageNo")) == 1;
    EditSalePrice = flag("EditSalePrice");
    CanAppQuo = flag("Approve_Quo");
    CanAppSO = flag("Approve_SO");
    CanAppIV = flag("Approve_IV");
    CanAppPo = flag("Approve_PO");
    CanAppTranWh = flag("ApproveTranWH");
    CanAppTranBranch = flag("ApproveTranBranch");
    QUser->close();

    MsgSave = ShowThai ? QStringLiteral("จัดเก็บข้อมูล ?") : QStringLiteral("Save Data ?");
    MsgDel = ShowThai ? QStringLiteral("ลบข้อมูล ?") : QStringLiteral("Delete Data ?");
    Hint_Exit = ShowThai ? QStringLiteral("ออกจากโปรแกรม ?") : QStringLiteral("Exit Program ?");
    proc.unprepare();
}

QString TDmConfig::FormCaption()
{
    if (MenuId <= 0)
        return {};
    jrx::db::Query caption;
    caption.setConnection(PGDmConfig);
    caption.setSql({QStringLiteral("Select Description From Menu Where Id = :MenuId")});
    caption.setParamInteger(QStringLiteral("MenuId"), MenuId);
    caption.open();
    if (caption.isEmpty())
        return {};
    return QLatin1Char(' ') + trimBlanks(caption.fieldAsText(QStringLiteral("Description"))) + QLatin1Char(' ');
}
