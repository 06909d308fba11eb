#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace jrx::db {
class Connection;
}

namespace jrx::test {

class LibraryWorkFolder;
class RowsPutBack;

// The two data modules on the demo company shop01 of the private server,
// started as the library starts them: from a working folder whose
// databasetype.dat says "PGSQL" and whose Server.Dat names the server's
// socket directory, with the test account as the deployment's.
//
// Rows a test needs are written through configSql / companySql on
// connections of the fixture's own; atEnd statements run when the test ends,
// after both modules are gone (last registered first).
class DialogsTest : public ::testing::Test {
protected:
    DialogsTest();
    ~DialogsTest() override;

    void SetUp() override;
    void TearDown() override;

    // Creates DmConfig (user 1, menu 12, database shop01) and then DM.
    // `reachable` false points the working folder at a server that is not
    // there, so both modules start without their connections.
    void startModules(bool reachable = true);

    void configSql(const QString& sql);
    void companySql(const QString& sql);
    QVariant companyScalar(const QString& sql);
    void atEnd(const QString& database, const QString& sql);

    // Keeps the activity log's newest id, so logSince() lists what the test wrote.
    void markLog();
    // "functionlistid|documentid|remark" of each entry written since markLog().
    QStringList logSince();

private:
    void run(db::Connection& connection, const QString& sql);

    std::unique_ptr<LibraryWorkFolder> m_folder;
    std::unique_ptr<db::Connection> m_config;
    std::unique_ptr<db::Connection> m_company;
    std::unique_ptr<RowsPutBack> m_configRows;
    std::unique_ptr<RowsPutBack> m_companyRows;
    qint64 m_logMark = 0;
};

// Answers every message box shown while it lives with its default button
// (OK in the library's boxes) and keeps what each one said.
class BoxCatcher : public QObject {
public:
    struct Box {
        QString text;
        bool plain = false; // no icon: the platform's plain box
        bool error = false; // the error icon
        int lines = 0; // lines of text as the box draws them
    };
    BoxCatcher();
    ~BoxCatcher() override;

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList texts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Box> m_boxes;
};

// Runs `show`, which shows a modal dialog and waits, and acts on that dialog
// with `act` from inside its event loop. Message boxes are not taken for the
// dialog (a BoxCatcher answers them). Fails the test when no dialog came, or
// when `act` left it open (it is then closed, so the test goes on).
void driveModal(const std::function<void()>& show, const std::function<void(QWidget*)>& act);

// Types `text` into the focused control, key by key.
void typeText(QWidget* dialog, const QString& text);

} // namespace jrx::test
