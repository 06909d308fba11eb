#pragma once

#include "services/base/error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace jrx::db {
class Connection;
}

namespace jrx::report {

class Dataset;
class RowsReadAhead;

// Everything a host hands a report besides its template. Nothing here is
// owned: the connection, the rows read ahead and the datasets must outlive
// prepare(). A preparation reads the connection and the datasets on the
// thread it runs on; only one from rows read ahead may run on a thread that
// does not own them.
class ReportContext {
public:
    // Answers every host function a template calls. The name arrives
    // upper-cased (ASCII letters only, "TELL_REAL_THAI"), whatever letter case
    // the template wrote; the arguments arrive in order, converted to the
    // declared types (Real → double, Integer/Byte/Word → qint64,
    // String → QString, Boolean → bool, TDateTime → QDateTime). An invalid
    // QVariant result is the empty value. An error the callback raises makes
    // the preparation fail with its message.
    using FunctionCallback = std::function<QVariant(const QString& upperName, const QVariantList& args)>;

    // The connection the template's queries run on; without one, a template
    // that has queries fails to prepare.
    void setConnection(db::Connection* connection) { m_connection = connection; }
    db::Connection* connection() const { return m_connection; }

    // Rows read ahead on the connection's thread (rows_read_ahead.h): the
    // template's queries take their rows from there instead of a connection.
    void setRowsReadAhead(const RowsReadAhead* rows) { m_rowsReadAhead = rows; }
    const RowsReadAhead* rowsReadAhead() const { return m_rowsReadAhead; }

    // A named dataset ("FrxCompanyConfig"); names are matched without regard
    // to letter case, and a later one of the same name replaces the earlier;
    // a null dataset takes the name away again.
    void addDataset(const QString& name, Dataset* dataset);
    const QHash<QString, Dataset*>& datasets() const { return m_datasets; } // keys upper-cased

    // A variable whose value is expression text: setVariable("DOCNO",
    // "'SO6401001'") makes DOCNO evaluate to the text SO6401001. Creates the
    // variable or replaces the template's value of it; names ignore case.
    void setVariable(const QString& name, const QString& expression);
    const QHash<QString, QString>& variables() const { return m_variables; } // keys upper-cased

    // Registers "Function Name(A : Real; B : Byte) : String" (a procedure
    // written "Procedure Name(...)" returns nothing). Raises jrx::Error when
    // the declaration cannot be read.
    void addFunction(const QString& declaration);
    void setFunctionCallback(FunctionCallback callback) { m_callback = std::move(callback); }

    // Called after each finished page during preparation, for progress lines.
    void setProgress(std::function<void(int pagesDone)> progress) { m_progress = std::move(progress); }

    struct Parameter {
        QString name;
        QString type; // upper-cased: REAL, INTEGER, STRING ...
    };
    struct Function {
        QString name; // as declared
        QList<Parameter> parameters;
        QString resultType; // upper-cased; empty for a procedure
    };
    const Function* function(const QString& upperName) const;
    const FunctionCallback& callback() const { return m_callback; }
    const std::function<void(int)>& progress() const { return m_progress; }

private:
    db::Connection* m_connection = nullptr;
    const RowsReadAhead* m_rowsReadAhead = nullptr;
    QHash<QString, Dataset*> m_datasets; // keys upper-cased
    QHash<QString, QString> m_variables; // keys upper-cased
    QHash<QString, Function> m_functions; // keys upper-cased
    FunctionCallback m_callback;
    std::function<void(int)> m_progress;
};

} // namespace jrx::report
