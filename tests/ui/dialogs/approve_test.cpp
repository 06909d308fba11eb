#include "dialogs_fixture.h"

#include "services/company/Fr_DM.h"
#include "ui/dialogs/Fr_Approve.h"

#include "support/modal_driver.h"

#include <QLineEdit>
#include <QPushButton>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace jrx::test {
namespace {

const QString Config = QStringLiteral("jrx_config_mkp");
const QString Wrong = QStringLiteral("รหัสผิดพลาด  !");
const QString NotFound = QStringLiteral("ชื่อไม่ถูกต้อง");
constexpr int32_t CreditAction = 202;
constexpr int32_t TestAction = 950; // authorizers added by the tests below
constexpr int32_t NobodysAction = 999; // no authorizer at all
constexpr int32_t FApproved = 12;

// A hash of `password` by the method `setting` names. A bare prefix gets a
// fresh random salt.
QString cryptHash(const char* setting, const char* password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (std::strlen(setting) <= 4)
        EXPECT_NE(crypt_gensalt_rn(setting, 0, nullptr, 0, salt, sizeof salt), nullptr) << setting;
    else
        std::strcpy(salt, setting);
    auto work = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(password, salt, work.get(), sizeof(crypt_data));
    EXPECT_NE(hash, nullptr) << setting;
    return QString::fromLatin1(hash);
}

QString sqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

class ApproveTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        atEnd(Config, QStringLiteral("delete from username where id between 900 and 999"));
        atEnd(Config, QStringLiteral("delete from authorizelist where id between 900 and 999"));
        // Authorizers of the test action: id, code, own password, flag, action
        // password. A SHA-512 hash with the salt of sixteen that crypt makes
        // is 106 characters long.
        addAuthorizer(901, QStringLiteral("TRAIL"), QStringLiteral("'own9  '"), QStringLiteral("'N'"),
                      QStringLiteral("null"));
        addAuthorizer(902, QStringLiteral("HASHY"), sqlText(hashY), QStringLiteral("'N'"), QStringLiteral("null"));
        addAuthorizer(903, QStringLiteral("HASH6"), QStringLiteral("'own-6'"), QStringLiteral("'Y'"),
                      sqlText(cryptHash("$6$saltsalt", "hush-6")));
        addAuthorizer(904, QStringLiteral("HASH2B"), QStringLiteral("null"), QStringLiteral("'Y'"),
                      sqlText(cryptHash("$2b$", "hush-2b")));
        addAuthorizer(905, QStringLiteral("NOPASS"), QStringLiteral("null"), QStringLiteral("null"),
                      QStringLiteral("null"));
        addAuthorizer(906, QStringLiteral("BLANKPW"), QStringLiteral("'   '"), QStringLiteral("''"),
                      QStringLiteral("'x'"));
        addAuthorizer(907, QStringLiteral("EMPTYACT"), QStringLiteral("'own7'"), QStringLiteral("'Y'"),
                      QStringLiteral("''"));
        addAuthorizer(908, QStringLiteral("DOLLAR"), QStringLiteral("'$6$notahash'"), QStringLiteral("'N'"),
                      QStringLiteral("null"));
        addAuthorizer(909, QStringLiteral("HASH5"), sqlText(hash5), QStringLiteral("'N'"), QStringLiteral("null"));
        addAuthorizer(910, QStringLiteral("HASH1"), QStringLiteral("'own-1'"), QStringLiteral("'Y'"), sqlText(hash1));
        addAuthorizer(911, QStringLiteral("HASH6L"), sqlText(hash6), QStringLiteral("'N'"), QStringLiteral("null"));
        startModules();
        markLog();
    }

    void addAuthorizer(int id, const QString& code, const QString& ownPassword, const QString& flag,
                       const QString& actionPassword)
    {
        configSql(QStringLiteral("insert into username (id, code, fullname, password, discount) "
                                 "values (%1, '%2', 'test', %3, 7.5)")
                      .arg(id)
                      .arg(code, ownPassword));
        configSql(QStringLiteral("insert into authorizelist (id, username, actionlisting, usepassdefault, password) "
                                 "values (%1, %1, %2, %3, %4)")
                      .arg(id)
                      .arg(TestAction)
                      .arg(flag, actionPassword));
    }

    // One attempt in an open dialog: the user code, Enter, the password, a
    // click on the button.
    static void attempt(TFrApprove& form, const QString& user, const QString& password)
    {
        form.Username->clear();
        form.Password->clear();
        form.Username->setFocus();
        typeText(&form, user);
        pressKey(&form, Qt::Key_Return);
        typeText(&form, password);
        clickButton(&form, QStringLiteral("Approved"));
    }

    // Shows `form` for `action` (function number 12), acts on it with `act`
    // and returns the modal result.
    static int run(TFrApprove& form, int32_t action, const std::function<void(QWidget*)>& act)
    {
        form.ActionList = action;
        form.FunctionNo = FApproved;
        int result = -1;
        driveModal([&] { result = form.exec(); }, act);
        return result;
    }

    static void closeIfOpen(QWidget* dialog)
    {
        if (dialog->isVisible())
            pressKey(dialog, Qt::Key_Escape);
    }

    // SHA-256 and MD5 hashes, which libcrypt offers as legacy methods, and a
    // SHA-512 hash with a fresh salt of sixteen.
    const QString hashY = cryptHash("$y$", "hush-y");
    const QString hash5 = cryptHash("$5$", "hush-5");
    const QString hash1 = cryptHash("$1$", "hush-1");
    const QString hash6 = cryptHash("$6$", "hush-6l");
};

TEST_F(ApproveTest, EnterWalksTheTabOrderAndPressesTheFocusedButton)
{
    TFrApprove form;
    run(form, CreditAction, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("รายการอนุมัติ"));
        EXPECT_EQ(dialog->focusWidget(), form.Username);
        typeText(dialog, QStringLiteral("somchai"));
        EXPECT_EQ(form.Username->text(), QStringLiteral("SOMCHAI"));
        pressKey(dialog, Qt::Key_Return);
        EXPECT_EQ(dialog->focusWidget(), form.Password);
        EXPECT_EQ(form.Password->echoMode(), QLineEdit::Password);
        typeText(dialog, QStringLiteral("credit202"));
        pressKey(dialog, Qt::Key_Return);
        EXPECT_EQ(dialog->focusWidget(), form.BtApprove);
        pressKey(dialog, Qt::Key_Return);
    });
    EXPECT_TRUE(form.Approve);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ApproveTest, EscapeCancels)
{
    TFrApprove form;
    const int result = run(form, CreditAction, [&](QWidget* dialog) {
        typeText(dialog, QStringLiteral("SOMCHAI"));
        pressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(form.Approve);
    EXPECT_TRUE(form.UserCode.isEmpty());
}

TEST_F(ApproveTest, ABlankUserCodeIsNoAttempt)
{
    TFrApprove form;
    BoxCatcher boxes;
    run(form, CreditAction, [&](QWidget* dialog) {
        for (int i = 0; i < 3; ++i)
            attempt(form, QStringLiteral("   "), QStringLiteral("x"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->focusWidget(), form.Username);
        attempt(form, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
        attempt(form, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
        EXPECT_TRUE(dialog->isVisible()) << "two failures so far";
        closeIfOpen(dialog);
    });
    const QString blank = QStringLiteral("USERNAME NOT FOUND !");
    EXPECT_EQ(boxes.texts(), (QStringList{blank, blank, blank, Wrong, Wrong}));
    EXPECT_TRUE(boxes.boxes().at(0).error);
    EXPECT_TRUE(logSince().isEmpty());
}

struct FailureCase {
    QStringList users; // each tried with a wrong password
    QStringList boxes;
    QString loggedUser;
};

TEST_F(ApproveTest, TheThirdFailedAttemptClosesTheDialogAndIsLogged)
{
    const QString somchai = QStringLiteral("SOMCHAI");
    const QString nobody = QStringLiteral("NOBODY");
    const FailureCase cases[] = {
        {{somchai, somchai, somchai}, {Wrong, Wrong, Wrong}, somchai},
        {{nobody, QStringLiteral("NOBODY2"), somchai}, {NotFound, NotFound, Wrong}, somchai},
        {{nobody, nobody, nobody}, {NotFound, NotFound, NotFound}, nobody},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.users.join(QLatin1Char(',')).toStdString());
        markLog();
        TFrApprove form;
        BoxCatcher boxes;
        const int result = run(form, CreditAction, [&](QWidget* dialog) {
            for (int i = 0; i < c.users.size(); ++i) {
                EXPECT_TRUE(dialog->isVisible()) << "before attempt " << i + 1;
                attempt(form, c.users.at(i), QStringLiteral("not-the-password"));
            }
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(form.Approve);
        EXPECT_EQ(boxes.texts(), c.boxes);
        EXPECT_EQ(
            logSince(),
            QStringList{
                QStringLiteral("12|0|USER : [ %1 ] Error To Try Access Approve Over 3 Times !").arg(c.loggedUser)});
    }
}

struct ApprovalCase {
    int32_t action;
    QString user;
    QString password;
    bool approved;
    long double maxDiscount;
    bool logged; // approval by the approver's own password is logged
};

TEST_F(ApproveTest, PasswordsAreCheckedOnTheRightPath)
{
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    const ApprovalCase cases[] = {
        // "Y": the action's password, giving the approver's discount limit.
        {CreditAction, u("SOMCHAI"), u("credit202"), true, 15, false},
        {CreditAction, u("SOMCHAI"), u("somchai99"), false, 0, false},
        // "N", or lower-case "y": the approver's own password.
        {CreditAction, u("MALEE"), u("malee1234"), true, 0, true},
        {CreditAction, u("MALEE"), u("unused-own-password"), false, 0, false},
        {CreditAction, u("ADMIN"), u("admin2569"), true, 0, true},
        {CreditAction, u("ADMIN"), u("admin-action-202"), false, 0, false},
        // Blanks after the stored password do not count; blanks typed do.
        {TestAction, u("TRAIL"), u("own9"), true, 0, true},
        {TestAction, u("TRAIL"), u("own9 "), false, 0, false},
        {TestAction, u("TRAIL"), u("OWN9"), false, 0, false},
        // Stored as crypt(3) hashes.
        {TestAction, u("HASHY"), u("hush-y"), true, 0, true},
        {TestAction, u("HASHY"), u("hush-Y"), false, 0, false},
        {TestAction, u("HASH6"), u("hush-6"), true, 7.5, false},
        {TestAction, u("HASH6"), u("own-6"), false, 0, false},
        {TestAction, u("HASH2B"), u("hush-2b"), true, 7.5, false},
        {TestAction, u("HASH2B"), u("hush-2"), false, 0, false},
        {TestAction, u("HASH5"), u("hush-5"), true, 0, true},
        {TestAction, u("HASH5"), hash5, false, 0, false},
        {TestAction, u("HASH1"), u("hush-1"), true, 7.5, false},
        {TestAction, u("HASH1"), hash1, false, 0, false},
        {TestAction, u("HASH6L"), u("hush-6l"), true, 0, true},
        {TestAction, u("HASH6L"), hash6, false, 0, false},
        // The hash text itself is no password.
        {TestAction, u("HASHY"), hashY, false, 0, false},
        // A value that only looks like a hash is a plain password.
        {TestAction, u("DOLLAR"), u("$6$notahash"), true, 0, true},
        // Nothing stored: nothing typed does not match.
        {TestAction, u("NOPASS"), QString(), false, 0, false},
        {TestAction, u("BLANKPW"), QString(), false, 0, false},
        {TestAction, u("BLANKPW"), u("   "), false, 0, false},
        {TestAction, u("EMPTYACT"), QString(), false, 0, false},
    };
    for (const ApprovalCase& c : cases) {
        SCOPED_TRACE((c.user + " / " + c.password).toStdString());
        markLog();
        TFrApprove form;
        BoxCatcher boxes;
        const int result = run(form, c.action, [&](QWidget* dialog) {
            attempt(form, c.user, c.password);
            closeIfOpen(dialog);
        });
        EXPECT_EQ(form.Approve, c.approved);
        EXPECT_EQ(result, c.approved ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(form.UserCode, c.approved ? c.user : QString());
        EXPECT_EQ(double(form.MaxDiscount), double(c.maxDiscount));
        EXPECT_EQ(boxes.texts(), c.approved ? QStringList() : QStringList{Wrong});
        EXPECT_EQ(logSince(), c.logged ? QStringList{QStringLiteral("12|0|")} : QStringList());
    }
}

TEST_F(ApproveTest, AnEmptyStoredPasswordCountsAsAWrongOne)
{
    TFrApprove form;
    BoxCatcher boxes;
    const int result = run(form, TestAction, [&](QWidget*) {
        for (int i = 0; i < 3; ++i)
            attempt(form, QStringLiteral("NOPASS"), QString());
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(form.Approve);
    EXPECT_EQ(boxes.texts(), (QStringList{Wrong, Wrong, Wrong}));
    EXPECT_EQ(logSince(),
              QStringList{QStringLiteral("12|0|USER : [ NOPASS ] Error To Try Access Approve Over 3 Times !")});
}

TEST_F(ApproveTest, AnAuthorizerOfOtherActionsOnlyGetsNoMessageAndNoCount)
{
    TFrApprove form;
    BoxCatcher boxes;
    run(form, CreditAction, [&](QWidget* dialog) {
        attempt(form, QStringLiteral("JOHN"), QStringLiteral("john2026")); // authorizes 201 only
        EXPECT_TRUE(boxes.texts().isEmpty());
        attempt(form, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
        attempt(form, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
        attempt(form, QStringLiteral("JOHN"), QStringLiteral("disc201"));
        EXPECT_TRUE(dialog->isVisible()) << "JOHN's attempts did not count";
        attempt(form, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
    });
    EXPECT_EQ(boxes.texts(), (QStringList{Wrong, Wrong, Wrong}));
    EXPECT_FALSE(form.Approve);
}

TEST_F(ApproveTest, ADialogForAnActionWithoutAuthorizersKeepsTheEarlierCount)
{
    {
        TFrApprove first;
        BoxCatcher boxes;
        run(first, CreditAction, [&](QWidget*) {
            for (int i = 0; i < 3; ++i)
                attempt(first, QStringLiteral("SOMCHAI"), QStringLiteral("wrong"));
        });
    }
    markLog();
    TFrApprove second;
    BoxCatcher boxes;
    const int result = run(second, NobodysAction,
                           [&](QWidget*) { attempt(second, QStringLiteral("MALEE"), QStringLiteral("malee1234")); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(second.Approve);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(logSince(),
              QStringList{QStringLiteral("12|0|USER : [ MALEE ] Error To Try Access Approve Over 3 Times !")});
}

TEST_F(ApproveTest, ActionZeroWithAuthorizersCannotBeApproved)
{
    configSql(
        QStringLiteral("insert into authorizelist (id, username, actionlisting, usepassdefault, password) "
                       "values (990, 3, 0, 'Y', 'zero')"));
    TFrApprove form;
    BoxCatcher boxes;
    const int result = run(form, 0, [&](QWidget* dialog) {
        EXPECT_FALSE(form.BtApprove->isEnabled());
        pressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error To Get ActionList ! \nPlease Call JRX SERVICE ... ")});
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(form.Approve);
}

} // namespace
} // namespace jrx::test
