#include "dialogs_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/log_file.h"
#include "services/db/query.h"
#include "ui/dialogs/Fr_Approve.h"
#include "ui/dialogs/Fr_Search.h"
#include "ui/dialogs/Fr_SimpleSearch.h"

#include "support/modal_driver.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QTimer>

namespace jrx::test {
namespace {

const QString Shop = QStringLiteral("shop01");
constexpr int32_t Customer1 = 1; // limit 10000, balance 9000

// One of the library's windows that wait for a user, reached as a host
// reaches it, and what its user's close gives.
struct Window {
    const char* kind; // its class: the snapshot's name and the log's
    QString caption;
    QSize size; // as drawn, frame left out
    // Opens the window through the call; true when the call gave what it
    // gives when the user closes the window.
    std::function<bool()> callGivesItsCancel;
};

class UnattendedDialogsTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        companySql(QStringLiteral("update config set salelockcredit = 'Y'"));
        startModules();
        markLog();
    }

    std::vector<Window> windows()
    {
        return {
            {"TFrApprove", QStringLiteral("รายการอนุมัติ"), QSize(TFrApprove::ClientWidth, TFrApprove::ClientHeight),
             [this] {
                 // Over the limit: the credit box, then the authorization.
                 return !DM->CreditOk(Customer1, 1000.01L) && logSince().isEmpty();
             }},
            {"TFrSimpleSearch", QStringLiteral("คลังสินค้า"), QSize(TFrSearch::ClientWidth, TFrSearch::ClientHeight),
             [] {
                 return !DM->SimpleSearch(QStringLiteral("คลังสินค้า"), QStringLiteral("Code"), QStringLiteral("Name"),
                                          QString(), QStringLiteral("Warehouse")) &&
                     FrSimpleSearch->SelectedCode.isEmpty();
             }},
            {"TFrSearch", QStringLiteral("ลูกค้า"), QSize(TFrSearch::ClientWidth, TFrSearch::ClientHeight),
             [] {
                 TFrSearch form;
                 form.CaptionSearch = QStringLiteral("ลูกค้า");
                 form.QSearch->setSql({QStringLiteral("select code from customer")});
                 form.BtSearchOnClick = [&form] { form.OpenSearch(); };
                 form.SelectedCode = QStringLiteral("C001");
                 return form.exec() == QDialog::Rejected && form.SelectedCode.isEmpty();
             }},
        };
    }
};

QString logged(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(UnattendedDialogsTest, WindowsNobodyCanAnswerAreLoggedSavedAndClosedAsTheirUserCloses)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const QString log = scratchDir("dialogs-unattended") + "/jrxlib.log";
    const QString snapshots = scratchDir("dialogs-unattended") + "/snapshots";
    const struct {
        const char* how;
        QByteArray unattended; // JRX_UNATTENDED; null: not set
        QByteArray folder; // JRX_UNATTENDED_SNAPSHOTS; null: not set
        bool snapshot;
    } cases[] = {
        {"asked for, with a snapshot folder", "yes", snapshots.toUtf8(), true},
        {"asked for", "yes", QByteArray(), false},
        {"offscreen, nothing set", QByteArray(), QByteArray(), false},
    };
    for (const auto& c : cases) {
        for (const Window& window : windows()) {
            SCOPED_TRACE(std::string(c.how) + " / " + window.kind);
            QDir(snapshots).removeRecursively();
            QFile::remove(log);
            const ScopedEnv unattended("JRX_UNATTENDED", c.unattended);
            const ScopedEnv folder("JRX_UNATTENDED_SNAPSHOTS", c.folder);
            core::installLogFile(log);
            const auto closeLog = qScopeGuard([] { core::installLogFile(QString()); });
            // A window that waited would never return on a host: here it is
            // closed, which `waited` tells apart from the answer that
            // needed nobody.
            int waited = 0;
            QTimer rescue;
            QObject::connect(&rescue, &QTimer::timeout, [&] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++waited;
                    modal->reject();
                }
            });
            rescue.start(20);

            EXPECT_TRUE(window.callGivesItsCancel());
            EXPECT_EQ(waited, 0);

            const QString text = logged(log);
            EXPECT_TRUE(text.contains(QStringLiteral("unattended run: answered %1 \"%2\" with its close box")
                                          .arg(QLatin1String(window.kind), window.caption)))
                << text.toStdString();
            const QStringList saved =
                QDir(snapshots).entryList({QStringLiteral("%1-*.png").arg(QLatin1String(window.kind))}, QDir::Files);
            EXPECT_EQ(saved.size(), c.snapshot ? 1 : 0) << saved.join(' ').toStdString();
            for (const QString& name : saved) {
                QImageReader png(QDir(snapshots).filePath(name));
                EXPECT_EQ(png.format(), "png") << name.toStdString();
                EXPECT_EQ(png.read().size(), window.size) << name.toStdString();
            }
        }
    }
}

TEST_F(UnattendedDialogsTest, WindowsWaitWhenTheHostSaysItAnswersThem)
{
    const QString snapshots = scratchDir("dialogs-unattended-no") + "/snapshots";
    const ScopedEnv unattended("JRX_UNATTENDED", "no");
    const ScopedEnv folder("JRX_UNATTENDED_SNAPSHOTS", snapshots.toUtf8());
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.kind);
        BoxCatcher boxes;
        QString answeredBy;
        bool cancelled = false;
        driveModal([&] { cancelled = window.callGivesItsCancel(); },
                   [&](QWidget* dialog) {
                       answeredBy = QLatin1String(dialog->metaObject()->className());
                       pressKey(dialog, Qt::Key_Escape);
                   });
        EXPECT_EQ(answeredBy, QLatin1String(window.kind));
        EXPECT_TRUE(cancelled);
    }
    EXPECT_TRUE(QDir(snapshots).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace jrx::test
