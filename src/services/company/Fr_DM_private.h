// TDM's own part, shared by the files its implementation is split over and
// never installed: what is here may change without a host noticing.
#pragma once

#include "services/base/hidden.h"
#include "services/company/Fr_DM.h"
#include "services/db/connection.h"

#include <QString>
#include <QStringList>
#include <optional>

struct JRX_HIDDEN TDM::Private {
    explicit Private(TDM& module) : module(module) { }

    // PGDATA's settings before ConnectDatabase applies the files.
    static jrx::db::ConnectionSettings initialSettings();
    // `base` with the kind, server and database applied; none for an unknown kind.
    static std::optional<jrx::db::ConnectionSettings> companySettings(const jrx::db::ConnectionSettings& base,
                                                                      const QString& DatabaseType,
                                                                      const QString& Server,
                                                                      const QString& DatabaseName);

    // Makes `field` on PGDATA, a child of the module, unless it exists.
    void makeSharedQuery(jrx::db::Query*& field, const QStringList& lines);
    // GetDateServer's and GetTimeServer's query, `pgStatement` on PostgreSQL.
    jrx::TDateTime serverDateTime(const QString& pgStatement);

    TDM& module; // the module this part belongs to, which outlives it
};
