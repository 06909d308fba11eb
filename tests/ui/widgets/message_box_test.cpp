#include "services/base/error.h"
#include "services/base/logging.h"
#include "services/core/log_file.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/unattended.h"

#include "support/modal_driver.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace jrx::test;

namespace {

const int paleBlue = 16311512;
const QColor paleBlueColor(216, 228, 248);

// What a test reads off the real box while it is shown.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QColor background;
    QColor cornerPixel;
    QColor labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    bool handCursorOnEveryButton = true;
    QPoint centre;
};

SeenBox readBox(QWidget* dialog)
{
    SeenBox seen;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    seen.title = dialog->windowTitle();
    seen.text = box ? box->text() : textOf(dialog);
    seen.buttons = buttonTexts(dialog);
    if (box) {
        seen.icon = box->icon();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
    }
    seen.background = dialog->palette().color(QPalette::Window);
    seen.cornerPixel = dialog->grab().toImage().pixelColor(2, 2);
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == seen.text) {
            seen.labelText = label->palette().color(QPalette::WindowText);
            seen.labelFormat = label->textFormat();
        }
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        seen.handCursorOnEveryButton &= button->cursor().shape() == Qt::PointingHandCursor;
    seen.centre = dialog->frameGeometry().center();
    return seen;
}

// Shows a box through `show`, reads it, then answers it with `answer`.
SeenBox showAndRead(const std::function<void()>& show, const std::function<void(QWidget*)>& answer)
{
    SeenBox seen;
    auto action = onNextModal([&](QWidget* dialog) {
        seen = readBox(dialog);
        answer(dialog);
    });
    show();
    EXPECT_TRUE(action->ran);
    return seen;
}

QPoint screenCentre()
{
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

void expectNear(QPoint actual, QPoint expected)
{
    EXPECT_LE((actual - expected).manhattanLength(), 2) << actual.x() << "," << actual.y();
}

} // namespace

TEST(StyledMessageBox, ShowsTheInformationBoxAsTheModuleDraws)
{
    const SeenBox seen = showAndRead([] { jrx::ui::showStyledMessage("Not Found Database : SHOP99", paleBlue); },
                                     [](QWidget* box) { clickButton(box, "OK"); });
    EXPECT_EQ(seen.title, "Information");
    EXPECT_EQ(seen.text, "Not Found Database : SHOP99");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.background, paleBlueColor);
    EXPECT_EQ(seen.cornerPixel, paleBlueColor);
    EXPECT_EQ(seen.labelText, QColor(Qt::black));
    EXPECT_TRUE(seen.handCursorOnEveryButton);
    expectNear(seen.centre, screenCentre());
}

TEST(StyledMessageBox, ShowsTheConfirmationBoxWithYesAsDefault)
{
    const SeenBox seen =
        showAndRead([] { jrx::ui::confirmStyled("ลบข้อมูล ?", 255); }, [](QWidget* box) { clickButton(box, "No"); });
    EXPECT_EQ(seen.title, "Confirm");
    EXPECT_EQ(seen.text, "ลบข้อมูล ?");
    EXPECT_EQ(seen.buttons, (QStringList{"&Yes", "&No"}));
    EXPECT_EQ(seen.defaultButton, "&Yes");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.background, QColor(255, 0, 0));
    EXPECT_EQ(seen.cornerPixel, QColor(255, 0, 0));
    EXPECT_EQ(seen.labelText, QColor(Qt::black));
    EXPECT_TRUE(seen.handCursorOnEveryButton);
}

TEST(StyledMessageBox, ConfirmationIsTrueOnlyForYes)
{
    struct Case {
        const char* how;
        std::function<void(QWidget*)> answer;
        bool expected;
    } cases[] = {
        {"Enter takes the default", [](QWidget* box) { pressKey(box, Qt::Key_Return); }, true},
        {"click Yes", [](QWidget* box) { clickButton(box, "Yes"); }, true},
        {"accelerator Alt+Y", [](QWidget* box) { pressKey(box, Qt::Key_Y, Qt::AltModifier); }, true},
        {"Escape", [](QWidget* box) { pressKey(box, Qt::Key_Escape); }, false},
        {"click No", [](QWidget* box) { clickButton(box, "No"); }, false},
        {"close the window", [](QWidget* box) { box->close(); }, false},
    };
    for (const Case& c : cases) {
        bool answer = !c.expected;
        showAndRead([&] { answer = jrx::ui::confirmStyled("Go on?", paleBlue); }, c.answer);
        EXPECT_EQ(answer, c.expected) << c.how;
    }
}

TEST(MessageBoxes, AreCentredOverTheHostsActiveWindowWhateverItsClass)
{
    const struct {
        const char* host;
        std::function<QWidget*()> make;
    } hosts[] = {
        {"QMainWindow", [] { return new QMainWindow; }},
        {"plain QWidget", [] { return new QWidget; }},
        {"QDialog", [] { return new QDialog; }},
    };
    const struct {
        const char* box;
        std::function<void()> show;
    } boxes[] = {
        {"styled", [] { jrx::ui::showStyledMessage("centred", paleBlue); }},
        {"plain", [] { jrx::ui::showPlainMessage("centred"); }},
    };
    for (const auto& host : hosts) {
        std::unique_ptr<QWidget> window(host.make());
        window->setGeometry(40, 30, 500, 400);
        window->show();
        window->activateWindow();
        for (const auto& box : boxes) {
            const SeenBox seen = showAndRead(box.show, [](QWidget* shown) { pressKey(shown, Qt::Key_Escape); });
            SCOPED_TRACE(std::string(host.host) + " / " + box.box);
            expectNear(seen.centre, window->frameGeometry().center());
        }
    }
}

TEST(UnattendedBoxes, AreLoggedSavedAndAnsweredWithTheirDefaultButton)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const QString log = scratchDir("ui-unattended") + "/jrxlib.log";
    const QString snapshots = scratchDir("ui-unattended") + "/snapshots";
    const struct {
        const char* how;
        QByteArray unattended; // JRX_UNATTENDED; null: not set
        QByteArray folder; // JRX_UNATTENDED_SNAPSHOTS; null: not set
        bool snapshot;
    } cases[] = {
        {"offscreen, nothing set", QByteArray(), QByteArray(), false},
        {"offscreen with a snapshot folder", QByteArray(), snapshots.toUtf8(), true},
        {"asked for", "yes", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QDir(snapshots).removeRecursively();
        QFile::remove(log);
        const ScopedEnv unattended("JRX_UNATTENDED", c.unattended);
        const ScopedEnv folder("JRX_UNATTENDED_SNAPSHOTS", c.folder);
        jrx::core::installLogFile(log);
        const auto closeLog = qScopeGuard([] { jrx::core::installLogFile(QString()); });
        // A box that waited would never return on a host: here it is closed
        // with No, which the answers below tell apart.
        int waited = 0;
        QTimer rescue;
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++waited;
                box->reject();
            }
        });
        rescue.start(20);
        EXPECT_TRUE(jrx::ui::confirmStyled("ลบข้อมูล ?", paleBlue));
        jrx::ui::showDefaultErrorReport("'abc' is not a valid integer value");
        EXPECT_EQ(waited, 0);

        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains("message box Confirm : ลบข้อมูล ?")) << text.toStdString();
        EXPECT_TRUE(text.contains("unattended run: answered Confirm with &Yes")) << text.toStdString();
        EXPECT_TRUE(text.contains(": 'abc' is not a valid integer value")) << text.toStdString();
        const QStringList saved = QDir(snapshots).entryList({"box-*.png"}, QDir::Files);
        EXPECT_EQ(saved.size(), c.snapshot ? 2 : 0) << saved.join(' ').toStdString();
        for (const QString& name : saved)
            EXPECT_FALSE(QImage(QDir(snapshots).filePath(name)).isNull()) << name.toStdString();
    }
}

TEST(UnattendedBoxes, WaitWhenTheHostSaysItAnswersThem)
{
    const ScopedEnv unattended("JRX_UNATTENDED", "no");
    const ScopedEnv folder("JRX_UNATTENDED_SNAPSHOTS", scratchDir("ui-unattended-no").toUtf8());
    EXPECT_FALSE(jrx::ui::nobodyCanAnswer());
    bool answer = true;
    const SeenBox seen = showAndRead([&] { answer = jrx::ui::confirmStyled("Go on?", paleBlue); },
                                     [](QWidget* box) { clickButton(box, "No"); });
    EXPECT_EQ(seen.title, "Confirm");
    EXPECT_FALSE(answer);
}

TEST(PlainMessageBox, ShowsTextAndOkInThePlatformColours)
{
    const SeenBox seen = showAndRead([] { jrx::ui::showPlainMessage("ระบบได้ทำการส่งเรื่องขอนุมัติไปเรียบร้อยแล้ว"); },
                                     [](QWidget* box) { pressKey(box, Qt::Key_Return); });
    EXPECT_EQ(seen.title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(seen.text, "ระบบได้ทำการส่งเรื่องขอนุมัติไปเรียบร้อยแล้ว");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.background, QApplication::palette().color(QPalette::Window));
}

TEST(PlainMessageBox, ShowsMarkupAsWrittenText)
{
    const SeenBox seen = showAndRead([] { jrx::ui::showPlainMessage("<b>1 < 2</b>"); },
                                     [](QWidget* box) { pressKey(box, Qt::Key_Return); });
    EXPECT_EQ(seen.text, "<b>1 < 2</b>");
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
}

TEST(MessageBoxLog, EveryBoxShownIsWrittenToTheLogFile)
{
    const QString path = scratchDir("ui-log") + "/jrxlib.log";
    jrx::core::installLogFile(path);
    showAndRead([] { jrx::ui::showStyledMessage("ข้อความแรก", paleBlue); },
                [](QWidget* box) { pressKey(box, Qt::Key_Return); });
    showAndRead([] { jrx::ui::confirmStyled("ข้อความที่สอง", paleBlue); },
                [](QWidget* box) { pressKey(box, Qt::Key_Escape); });
    jrx::core::installLogFile(QString());
    showAndRead([] { jrx::ui::showPlainMessage("after the file was closed"); },
                [](QWidget* box) { pressKey(box, Qt::Key_Return); });

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("jrx.ui: message box Information : ข้อความแรก")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("jrx.ui: message box Confirm : ข้อความที่สอง")) << lines[1].toStdString();
}

TEST(MessageBoxLog, LinesLoggedFromSeveralThreadsAtOnceArriveWhole)
{
    const QString path = scratchDir("ui-log") + "/threads.log";
    QFile::remove(path);
    jrx::core::installLogFile(path);
    constexpr int kThreads = 4, kLines = 250;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int n = 0; n < kLines; ++n)
                    qCInfo(jrx::lcReport).noquote() << QStringLiteral("thread %1 line %2 ตัวอย่าง").arg(t).arg(n);
            });
    }
    jrx::core::installLogFile(QString());

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QSet<QString> seen;
    const QRegularExpression whole(QStringLiteral("^\\S+ info jrx\\.report: (thread \\d line \\d+) ตัวอย่าง$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        seen.insert(match.captured(1));
    }
    EXPECT_EQ(lines.size(), kThreads * kLines);
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST(MessageBoxLog, AFileThatCannotBeOpenedIsAClearError)
{
    try {
        jrx::core::installLogFile(scratchDir("ui-log") + "/no/such/folder/jrxlib.log");
        FAIL() << "no error";
    } catch (const jrx::Error& error) {
        EXPECT_TRUE(error.message().contains("no/such/folder/jrxlib.log")) << error.message().toStdString();
    }
}

// Widgets belong to the user-interface thread: a box asked for from another
// thread is refused in a debug build, and shown on the user-interface thread
// in a release build while the asking thread goes on with the default answer.
TEST(MessageBoxes, AskedForOffTheUserInterfaceThreadAreNeverMadeThere)
{
    bool answered = false;
    QString refusal;
    std::thread other([&] {
        try {
            answered = jrx::ui::confirmStyled(QStringLiteral("From a worker?"), paleBlue);
        } catch (const jrx::Error& e) {
            refusal = e.message();
        }
    });
    other.join();
#ifndef NDEBUG
    EXPECT_EQ(refusal,
              QStringLiteral("The message box \"Confirm\" was asked for on a thread other than the "
                             "user-interface thread"));
    EXPECT_FALSE(answered);
#else
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    EXPECT_TRUE(answered) << "the default button, Yes";
    QString shown;
    QThread* shownOn = nullptr;
    const auto seen = onNextModal([&](QWidget* box) {
        shown = textOf(box);
        shownOn = box->thread();
        clickButton(box, "No");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen->ran; }, 10000))
        << "the box was not shown on the user-interface thread";
    EXPECT_EQ(shown, QStringLiteral("From a worker?"));
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
#endif
}
