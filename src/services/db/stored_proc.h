#pragma once

#include "services/db/value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace jrx::db {

class Connection;

enum class ParamDirection { Input, Output, InputOutput, Result };

struct JRX_EXPORT ProcParam {
    QString name; // as the server declares it
    ParamDirection direction;
    QString typeName; // the server's type name
};

// A stored procedure or function called by name. prepare() asks the server for
// its parameter list, so parameters are addressed by the names the server
// declares, in any letter case; a name it did not declare raises DbError.
class JRX_EXPORT StoredProc : public QObject {
    Q_OBJECT
public:
    explicit StoredProc(QObject* owner = nullptr);
    ~StoredProc() override;

    void setConnection(Connection* connection);
    Connection* connection() const;
    void setProcName(const QString& name); // unprepares
    const QString& procName() const;

    void prepare(); // raises DbError when the server has no such procedure
    void unprepare();
    bool prepared() const;
    const QList<ProcParam>& params() const; // empty until prepared

    // Prepares first if needed. Raises DbError, naming the parameter, for text
    // no server would receive whole (requireSendable).
    void setParam(const QString& name, const Value& value);
    void setParamText(const QString& name, const QString& value);
    void setParamInteger(const QString& name, int64_t value);
    void setParamFloat(const QString& name, double value);
    void setParamDateTime(const QString& name, TDateTime value);

    void execProc(); // raises DbError with the server's message

    // Output parameters of the last execProc(); NULL reads as 0 or empty.
    QString paramAsText(const QString& name) const;
    int32_t paramAsInteger(const QString& name) const;
    long double paramAsFloat(const QString& name) const;

    void close(); // forgets the outputs; stays prepared

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace jrx::db
