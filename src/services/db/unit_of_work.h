#pragma once

namespace jrx::db {

class Connection;

// Makes the statements of one operation take effect together when the caller
// has no transaction of its own open: a transaction is started on
// construction and committed by commit(); if the operation ends without
// reaching commit() (an error, a lost session) it is rolled back, so nothing
// of it remains. Inside a transaction the caller opened, by StartTransaction
// or by a BEGIN statement of its own, it does nothing: that caller decides
// what is kept. The connection must outlive it.
class UnitOfWork {
public:
    explicit UnitOfWork(Connection& connection); // raises DbError when the transaction cannot start
    ~UnitOfWork(); // rolls back unless committed; never raises
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    void commit(); // raises DbError when the server refuses; the work is then undone

private:
    Connection& m_connection;
    bool m_open = false; // a transaction of this unit, not yet ended
};

} // namespace jrx::db
