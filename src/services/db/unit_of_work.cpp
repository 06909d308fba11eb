#include "services/db/unit_of_work.h"

#include "services/base/logging.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"

namespace jrx::db {

UnitOfWork::UnitOfWork(Connection& connection) : m_connection(connection)
{
    if (m_connection.InTransaction())
        return;
    m_connection.StartTransaction();
    m_open = true;
}

UnitOfWork::~UnitOfWork()
{
    if (!m_open)
        return;
    try {
        m_connection.Rollback();
    } catch (const DbError& error) {
        // The error that ended the operation is the one its caller must see;
        // a server that cannot roll back ends the transaction all the same.
        qCWarning(lcDb).noquote() << "rollback failed:" << error.message();
    }
}

void UnitOfWork::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_connection.Commit();
}

} // namespace jrx::db
