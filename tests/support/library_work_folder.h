#pragma once

#include <QByteArray>
#include <QString>

namespace jrx::test {

// The host's working folder as the library expects it: a new folder holding
// databasetype.dat ("PGSQL") and Server.Dat (the private server's socket
// directory), made the current folder, with the deployment settings read from
// it. The previous working folder is current again when it goes.
class LibraryWorkFolder {
public:
    explicit LibraryWorkFolder(const QString& name);
    ~LibraryWorkFolder();

    LibraryWorkFolder(const LibraryWorkFolder&) = delete;
    LibraryWorkFolder& operator=(const LibraryWorkFolder&) = delete;

    // From now on in this process, the folders made send the library through
    // the private transaction pooler: Server.Dat names its socket directory
    // and the deployment's pooler setting (JRX_DB_POOLER) is "transaction".
    // The first such folder has both databases' pools opened whole, so one
    // connection's consecutive transactions run on different server
    // connections and whatever the library left on one would be missed.
    static void routeThroughPooler();

    const QString& path() const { return m_path; }
    // Writes (or replaces) a file of the folder; fails the test when it cannot.
    void write(const QString& fileName, const QByteArray& content) const;

private:
    QString m_path;
    QString m_previous;
};

} // namespace jrx::test
