#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TFrDocPrintForm_2010;

namespace jrx::db {
class Connection;
}

namespace jrx::test {

class LibraryWorkFolder;
class RowsPutBack;

// The library started on the demo company shop01 of the private server, as a
// host started with "12 7 shop01 X" in a working folder of its own, with the
// FTPConfig rows pointing at the private FTP server and HTTP recorder.
//
// runDialog() calls ShowDocPrintForm and, from inside its modal loop,
// answers every message box with OK (keeping its text in `boxes`), hands any
// other modal dialog to `onOtherModal`, and once the print dialog is visible
// runs `whileOpen`, then, once the mail request has finished, presses BExit if
// the dialog is still open.
class PrintDialogTest : public ::testing::Test {
protected:
    PrintDialogTest();
    ~PrintDialogTest() override;
    void SetUp() override;
    void TearDown() override;

    struct Run {
        bool dialogShown = false;
        QString edit1; // Edit1 when the dialog became visible
        QStringList gridRows; // the grid's FormDesc column
    };
    Run runDialog(const QString& formCode, const QString& docNo, const QString& sendMailAuto, const QString& remark,
                  std::function<void(TFrDocPrintForm_2010&)> whileOpen = {});
    std::function<void(QWidget*)> onOtherModal;

    // SQL on shop01 through a connection of the test's own.
    void exec(const QString& sql);
    // Saves the table and puts its rows back when the test ends.
    void keepTable(const QString& table);
    // Adds a SystemForm row for formCode ending in ".fr3", layout file frfName.
    void addSystemForm(const QString& formCode, const QString& frfName, int orderNo = 1);

    void writeWorkFile(const QString& name, const QByteArray& content);
    // A template of `pages` pages, one per row of generate_series, each page
    // naming the document number the dialog gave.
    static QByteArray pagedTemplate(int pages);

    // The request targets the HTTP recorder got since the test began.
    QStringList recordedRequests() const;
    // Waits (running the event loop) until the recorder got `count` requests.
    bool waitForRequests(int count) const;

    QString approvalDir() const; // local, ends in "/"
    QString ftpDir(const QString& folder) const; // the server's folder, ends in "/"
    static QByteArray fileBytes(const QString& path);

    QString workDir;
    QStringList boxes;

private:
    std::unique_ptr<LibraryWorkFolder> m_folder;
    std::unique_ptr<db::Connection> m_admin;
    std::unique_ptr<RowsPutBack> m_rows;
    qint64 m_requestLogStart = 0;
};

} // namespace jrx::test
