#pragma once

#include "services/base/hidden.h"
#include "services/db/connection.h"
#include "services/db/driver.h"

#include <functional>
#include <memory>

namespace jrx::db {

// What a Connection keeps, for connection.cpp and the gate (connection_gate.cpp).
struct JRX_HIDDEN Connection::Private {
    ConnectionSettings settings;
    std::function<void(Connection&)> beforeConnect;
    std::unique_ptr<Driver> driver; // the session: none before open() and after close()
};

} // namespace jrx::db
