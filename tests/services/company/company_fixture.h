#pragma once

#include "services/base/date_time.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jrx::db {
class Connection;
}

namespace jrx::test {

class LibraryWorkFolder;
class RowsPutBack;

// A message box the code under test showed, as the user saw it.
// Styled boxes (DmConfig's ShowMessage) carry the information icon, the
// platform's plain box none, the default error report the critical icon.
struct ShownBox {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int lines = 0; // text lines as drawn; not compared
    bool operator==(const ShownBox& other) const { return text == other.text && icon == other.icon; }
};
void PrintTo(const ShownBox& box, std::ostream* os);

// The message of the error `call` raised when it is the library's own, not
// the database server's (what a call that sends nothing can raise); nothing,
// after a test failure, when it raised anything else or nothing.
std::optional<QString> ownErrorOf(const std::function<void()>& call);

inline ShownBox styledBox(const QString& text)
{
    return {text, QMessageBox::Information};
}
inline ShownBox plainBox(const QString& text)
{
    return {text, QMessageBox::NoIcon};
}

// A company data module on the demo company shop01 of the private server,
// started the way the library starts it: a working folder holding
// databasetype.dat ("PGSQL") and Server.Dat (the server's socket directory),
// the configuration module, then the company module.
//
// Every message box shown while a test runs is recorded in `boxes` and
// answered with OK. Rows a test needs are written through `exec` on a
// connection of the fixture's own; `keepTable` saves a demo table so the test
// may rewrite it, and puts it back afterwards.
class CompanyTest : public ::testing::Test {
protected:
    CompanyTest();
    ~CompanyTest() override;
    void SetUp() override;
    void TearDown() override;

    // Creates DmConfig for shop01 and then DM (the start-up's last step);
    // startConfig alone lets a test change the working folder in between.
    void startModule();
    void startConfig();
    // Writes a file of the working folder.
    void writeWorkFile(const QString& name, const QByteArray& content);

    void exec(const QString& sql);
    // The first column of the first row; a null QVariant when there is none.
    QVariant scalar(const QString& sql);
    // Runs `sql` again when the test ends (cleaning up the rows it added).
    void atEnd(const QString& sql);
    // Saves `table` now and restores its rows when the test ends.
    void keepTable(const QString& table);

    // How the server fails a write that failWrites names.
    enum class WriteFault { Error, LostSession };
    // Until the test ends, the server fails every insert or update of a row of
    // `table` for which `condition` (an expression over NEW) holds: with an
    // error, or by ending the session that writes it.
    void failWrites(const QString& table, const QString& condition, WriteFault fault);

    static TDateTime day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0);

    QString workDir;
    std::vector<ShownBox> boxes;

private:
    void armBoxRecorder();

    std::unique_ptr<LibraryWorkFolder> m_folder;
    std::unique_ptr<db::Connection> m_admin;
    std::unique_ptr<RowsPutBack> m_rows;
    std::shared_ptr<bool> m_recording;
    std::shared_ptr<std::function<void()>> m_arm;
};

} // namespace jrx::test
