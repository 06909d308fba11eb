#pragma once

#include "services/db/value.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace jrx::db {

class Connection;

// A statement with named parameters and, once opened, its whole result in
// memory with a current row.
//
// The statement is held as lines joined with line breaks. Parameters are
// written ":name" and bound by name without regard to letter case; a name used
// several times is one parameter. "::" casts, quoted strings, quoted
// identifiers and comments hold no parameters.
//
// Fields are read by name without regard to letter case. A NULL, and any
// field read while there is no current row, reads as 0, empty text or false.
// A name the result lacks raises DbError "field not found: NAME".
class JRX_EXPORT Query : public QObject {
    Q_OBJECT
public:
    explicit Query(QObject* owner = nullptr);
    ~Query() override;

    void setConnection(Connection* connection);
    Connection* connection() const;

    // Statement. Changing it closes the query and forgets bound values.
    const QStringList& sql() const;
    void setSql(const QStringList& lines);
    void clearSql();
    void addSql(const QString& line);
    QString statement() const; // the lines joined with "\n"

    // Parameters, bound by name in any letter case. Raises DbError when the
    // statement has no parameter of that name, and, naming it, for text no
    // server would receive whole (requireSendable).
    void setParam(const QString& name, const Value& value);
    void setParamText(const QString& name, const QString& value);
    void setParamInteger(const QString& name, int64_t value);
    void setParamFloat(const QString& name, double value);
    void setParamDateTime(const QString& name, TDateTime value);
    QStringList paramNames() const; // as first written in the statement

    // Running. open() runs a statement that returns rows and moves to the
    // first; execSQL() runs one that does not. Both raise DbError with the
    // server's message on failure, and on an empty statement. The server-side
    // prepared statement is reused as long as the statement text is unchanged.
    void prepare();
    void open();
    void execSQL();
    void close();
    bool active() const;
    bool isEmpty() const; // no rows (also true when not active)

    // Rows.
    int recordCount() const;
    int recNo() const; // 0-based current row, -1 when none
    void first();
    void next();
    void moveTo(int row);
    bool eof() const; // past the last row, or no rows

    // Fields of the current row.
    int fieldCount() const;
    QString fieldName(int index) const; // as the server names it
    FieldKind fieldKind(int index) const;
    QString fieldText(int index) const; // as fieldAsText reads it; empty for no such field
    bool hasField(const QString& name) const;
    int fieldIndex(const QString& name) const; // the first field of that name; raises "field not found"
    bool isNull(const QString& name) const;
    QString fieldAsText(const QString& name) const;
    int32_t fieldAsInteger(const QString& name) const;
    long double fieldAsFloat(const QString& name) const;
    TDateTime fieldAsDateTime(const QString& name) const;
    bool fieldAsBool(const QString& name) const;
    QByteArray fieldAsBytes(const QString& name) const;
    QVariant fieldValue(int index) const; // typed by fieldKind; null QVariant for NULL

    // Rows affected by the last execSQL().
    int64_t rowsAffected() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace jrx::db
