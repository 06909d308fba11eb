#pragma once

#include <QByteArray>
#include <QString>

namespace jrx::test {

// The value of a variable the service fixtures wrote (see README.md here).
// Fails the running test, and returns empty, when it is not set: a test that
// needs a service must say so through its suite's fixtures.
QString serviceEnv(const char* name);

// Folders of the source and build trees, for test data and tools.
QString sourceDir();
QString binaryDir();

// A new empty folder for one test, removed at the end of the process.
QString scratchDir(const QString& name);

// The conninfo of the private server for one database: "host=… dbname=NAME".
QString pgConninfo(const QString& database);

// Sets (or, with a null value, removes) an environment variable while it
// lives, and puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_before;
    bool m_wasSet;
};

} // namespace jrx::test
