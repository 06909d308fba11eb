#include "ui/dialogs/Fr_Approve.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/text_normalize.h"
#include "services/db/query.h"
#include "ui/dialogs/key_preview.h"
#include "ui/dialogs/password_check.h"
#include "ui/dialogs/upper_case_edit.h"
#include "ui/widgets/error_guard.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/unattended.h"
#include "ui/widgets/widget_placement.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <optional>

namespace {

// One count of failed attempts for every authorization dialog of the library.
int failedAttempts = 0;
constexpr int MaxFailedAttempts = 3;

QLabel* makeCaption(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return label;
}

jrx::db::Query* makeQuery(const QString& name, const QStringList& lines, QObject* owner)
{
    auto* query = new jrx::db::Query(owner);
    query->setObjectName(name);
    query->setConnection(DmConfig ? DmConfig->PGDmConfig : nullptr);
    query->setSql(lines);
    return query;
}

void showError(const QString& message)
{
    jrx::ui::showDefaultErrorReport(message);
}

} // namespace

namespace jrx::dialogs {

// What the authorization dialog keeps to itself, at namespace scope so that
// it stays hidden (a class nested in an exported one is exported with it).
class ApprovePrivate {
public:
    KeyPreview* keyPreview = nullptr;
};

} // namespace jrx::dialogs

TFrApprove::TFrApprove(QWidget* parent) : QDialog(parent), d(std::make_unique<jrx::dialogs::ApprovePrivate>())
{
    setObjectName(QStringLiteral("FrApprove"));
    setWindowTitle(QStringLiteral("รายการอนุมัติ"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(QFont(QStringLiteral("Tahoma")));

    StaticText1 = makeCaption(QStringLiteral("StaticText1"), QStringLiteral("USERNAME"), this);
    StaticText2 = makeCaption(QStringLiteral("StaticText2"), QStringLiteral("PASSWORD"), this);
    Username = new QLineEdit(this);
    Username->setObjectName(QStringLiteral("Username"));
    jrx::dialogs::forceUpperCase(Username);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    BtApprove = new QPushButton(QStringLiteral("Approved"), this);
    BtApprove->setObjectName(QStringLiteral("BtApprove"));
    QFont bold = BtApprove->font();
    bold.setBold(true);
    BtApprove->setFont(bold);
    BtApprove->setCursor(Qt::PointingHandCursor);
    // A focused push button is pressed by Enter; the dialog itself has no
    // default button (KeyPreview keeps Enter from the dialog).
    BtApprove->setAutoDefault(true);
    setTabOrder(Username, Password);
    setTabOrder(Password, BtApprove);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(StaticText1, 0, 0);
    grid->addWidget(Username, 0, 1);
    grid->addWidget(StaticText2, 1, 0);
    grid->addWidget(Password, 1, 1);
    grid->addWidget(BtApprove, 2, 1);

    QChkUser = makeQuery(QStringLiteral("QChkUser"),
                         {QStringLiteral("select username"), QStringLiteral("from AuthorizeList "),
                          QStringLiteral("where actionlisting=:actionid")},
                         this);
    QUSER = makeQuery(QStringLiteral("QUSER"),
                      {QStringLiteral("Select U.Id"), QStringLiteral("From Username U"),
                       QStringLiteral("Inner Join AuthorizeList A On (U.Id = A.Username)"),
                       QStringLiteral("Where (U.Code =:GNO)")},
                      this);
    QCHECK =
        makeQuery(QStringLiteral("QCHECK"),
                  {QStringLiteral("Select A.UsepassDefault,A.Password PasswordAction,"),
                   QStringLiteral("\tU.Password PasswordDeFault,U.Discount"), QStringLiteral("From AuthorizeList A"),
                   QStringLiteral("Inner join Username U On (U.Id = A.Username)"),
                   QStringLiteral("Where (A.ActionListing =:GACTION) AND (A.Username =:GUSER)")},
                  this);

    d->keyPreview = new jrx::dialogs::KeyPreview(this, [this](QKeyEvent* key) { FormKeyDown(key); });
    d->keyPreview->setEnabled(true);
    connect(BtApprove, &QPushButton::clicked, this, jrx::ui::guarded([this] { BtApproveClick(); }));
}

TFrApprove::~TFrApprove() = default;

int TFrApprove::exec()
{
    if (jrx::ui::closedWhereNobodyCanAnswer(*this))
        return result();
    return QDialog::exec();
}

void TFrApprove::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window the system shows again (restored from the task bar) is no new
    // showing.
    if (event->spontaneous())
        return;
    jrx::ui::centreOverActiveWindowOrScreen(this);
    jrx::ui::guarded([this] { FormShow(); })();
}

void TFrApprove::FormShow()
{
    Approve = false;
    QChkUser->close();
    QChkUser->setParamInteger(QStringLiteral("ActionId"), ActionList);
    QChkUser->open();
    // Nobody may approve this action: the dialog opens as it was, and the
    // failed-attempt count of an earlier dialog stands.
    if (QChkUser->isEmpty())
        return;
    Username->clear();
    Password->clear();
    failedAttempts = 0;
    if (ActionList <= 0) {
        showError(QStringLiteral("Error To Get ActionList ! ") + QLatin1Char('\n') +
                  QStringLiteral("Please Call JRX SERVICE ... "));
        BtApprove->setEnabled(false);
    }
}

void TFrApprove::FormKeyDown(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        break;
    case Qt::Key_Escape:
        done(QDialog::Rejected);
        break;
    default:
        break;
    }
}

void TFrApprove::BtApproveClick()
{
    const QString typedUser = Username->text();
    const QString typedPassword = Password->text();
    if (jrx::core::trimBlanks(typedUser).isEmpty()) {
        showError(QStringLiteral("USERNAME NOT FOUND !"));
        Username->setFocus();
        return;
    }

    QUSER->close();
    QUSER->setParamText(QStringLiteral("GNO"), typedUser);
    QUSER->open();
    if (QUSER->isEmpty()) {
        showError(QStringLiteral("ชื่อไม่ถูกต้อง"));
        ++failedAttempts;
    }

    QCHECK->close();
    QCHECK->setParamInteger(QStringLiteral("GACTION"), ActionList);
    QCHECK->setParamInteger(QStringLiteral("GUSER"), QUSER->fieldAsInteger(QStringLiteral("Id")));
    QCHECK->open();

    std::optional<int> closeWith;
    if (!QCHECK->isEmpty()) {
        // "Y" asks for the action's own password, anything else for the
        // approver's own one.
        const bool actionPassword = QCHECK->fieldAsText(QStringLiteral("UsepassDefault")) == QLatin1String("Y");
        const QString stored =
            QCHECK->fieldAsText(actionPassword ? QStringLiteral("PasswordAction") : QStringLiteral("PasswordDeFault"));
        if (jrx::dialogs::passwordMatches(stored, typedPassword)) {
            if (actionPassword)
                MaxDiscount = QCHECK->fieldAsFloat(QStringLiteral("Discount"));
            else
                DM->UserLog(FunctionNo, 0, QString());
            UserCode = typedUser;
            Approve = true;
            closeWith = QDialog::Accepted;
        } else {
            showError(QStringLiteral("รหัสผิดพลาด  !"));
            ++failedAttempts;
        }
    }

    if (failedAttempts >= MaxFailedAttempts) {
        DM->UserLog(FunctionNo, 0,
                    QStringLiteral("USER : [ ") + typedUser +
                        QStringLiteral(" ] Error To Try Access Approve Over 3 Times !"));
        closeWith = QDialog::Rejected;
    }
    if (closeWith)
        done(*closeWith);
}
