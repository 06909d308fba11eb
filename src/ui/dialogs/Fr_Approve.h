#pragma once

#include "services/base/export.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace jrx::db {
class Query;
}
namespace jrx::dialogs {
class ApprovePrivate;
}

// The authorization dialog: an authorizer registered for an action in the
// configuration database types a user code and a password, so that an
// operation the current user may not do alone can go ahead.
//
// Use: create it, set ActionList and FunctionNo, exec() it, read Approve
// (and UserCode, MaxDiscount), free it. Its queries run on DmConfig's
// connection and its log entries go through DM->UserLog, so both modules must
// exist while it does.
//
// Failed attempts are counted once for the whole library, not per dialog:
// showing a dialog whose action has authorizers starts the count again, and
// at the third failure the dialog writes a log entry and closes without
// approval. Passwords are never shown, logged or put into an error. Database
// errors are not caught here; they go to the application's error handler and
// the dialog stays as it was.
class JRX_EXPORT TFrApprove : public QDialog {
    Q_OBJECT
public:
    explicit TFrApprove(QWidget* parent = nullptr);
    ~TFrApprove() override;

    // --- Inputs and results ---------------------------------------------------
    int32_t ActionList = 0; // the action to approve (AuthorizeList.ActionListing)
    bool Approve = false; // approval granted in this showing
    int32_t FunctionNo = 0; // the function number of the log entries
    QString UserCode; // the approver's code as typed, once approved
    long double MaxDiscount = 0; // the approver's Discount, when approved by the action password

    // --- Controls (children of the dialog) ------------------------------------
    QLabel* StaticText1 = nullptr; // "USERNAME"
    QLabel* StaticText2 = nullptr; // "PASSWORD"
    QLineEdit* Username = nullptr; // upper case
    QLineEdit* Password = nullptr; // masked
    QPushButton* BtApprove = nullptr; // runs the approval check

    // --- Queries on DmConfig->PGDmConfig --------------------------------------
    jrx::db::Query* QChkUser = nullptr; // the authorizers of :actionid
    jrx::db::Query* QUSER = nullptr; // the Id of user code :GNO, when an authorizer of any action
    jrx::db::Query* QCHECK = nullptr; // the authorizer row of :GUSER for :GACTION

    // --- Event handlers -------------------------------------------------------
    void FormShow();
    void FormKeyDown(QKeyEvent* key);
    void BtApproveClick();

    // The dialog's client area as designed.
    static constexpr int ClientWidth = 293;
    static constexpr int ClientHeight = 154;

    // Waits for the user; where nobody can answer (an unattended run, no
    // display) it is closed as its close box closes it, at once.
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The dialog's own workings, kept out of this header so that they may
    // change without a host being built again. Owned; what it points at are
    // Qt children of the dialog.
    std::unique_ptr<jrx::dialogs::ApprovePrivate> d;
};
