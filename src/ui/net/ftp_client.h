#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace jrx::net {

// Whether the FTP client protects the session with explicit TLS (AUTH TLS),
// for the login and for the files sent.
enum class TlsMode {
    Auto, // TLS when the server offers it, plain FTP when it does not
    Require, // refuse a server that does not offer TLS
    Never, // plain FTP even where TLS is offered
};

struct FtpSettings {
    TlsMode tls = TlsMode::Auto;
    // Reaching the server, its greeting and the login.
    std::chrono::seconds connectTimeout{15};
    // The longest the server may leave a command unanswered, or a transfer
    // without any data moving, before the operation fails.
    std::chrono::seconds transferTimeout{60};
    // Certificates trusted for TLS besides the system's (a PEM file), for a
    // server whose certificate no public authority signed; empty: none.
    QString caFile; // the server's certificate and name are always checked
};

// An FTP session with one server, kept open for several uploads.
//
// Every operation blocks until it is done or fails; none waits longer than
// the timeouts of its settings. Failures throw jrx::Error with a message that
// names the server and what failed; the password never appears in a message
// or a log.
class FtpClient {
public:
    explicit FtpClient(FtpSettings settings = {});
    ~FtpClient(); // ends the session
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Connects to the server and logs in; ends any session open before. The
    // current folder is then the login folder. Each login that went without
    // TLS (Auto with a server that does not offer it, or Never) is logged as
    // a warning: the user name and password crossed the network in clear. Throws when the server cannot
    // be reached or does not answer, refuses the login, or does not offer the
    // TLS the settings require.
    void connect(const QString& host, int port, const QString& user, const QString& password);
    bool connected() const;

    // Changes the current folder to `dir`, relative to the current one (folders
    // separated by "/"). Throws when there is no such folder on the server, or
    // when a folder name is empty, "." or "..", or holds a control character.
    void changeDir(const QString& dir);

    // Uploads the local file as `remoteName` in the current folder, replacing
    // a file of that name. The file arrives byte for byte as it is on disk.
    // Throws when the local file cannot be read, when the name is no plain
    // file name (empty, ".", "..", a "/" or a control character), or when
    // the server refuses or the transfer fails.
    //
    // The upload is done only once the server, asked with SIZE on the same
    // connection, holds as many bytes as were sent: a size that differs
    // throws, naming the file and both sizes, and so does any other refusal
    // of SIZE. A server that has no SIZE command (it answers 500 or 502) is
    // trusted on its word that the transfer completed, and each such upload
    // is logged as a warning. Nothing is sent again.
    void put(const QString& localPath, const QString& remoteName);

    // Ends the session; nothing happens when there is none.
    void disconnect();

private:
    struct Session;

    QByteArray urlOf(const QStringList& dir, const QString& fileName) const;
    void requireStoredWhole(const QString& remoteName, qint64 sent);
    void run(const QString& action);
    [[noreturn]] void fail(const QString& action, const QString& reason) const;

    FtpSettings m_settings;
    std::unique_ptr<Session> m_session;
    QString m_host;
    int m_port = 0;
    QStringList m_dir; // the current folder below the login folder
};

} // namespace jrx::net
