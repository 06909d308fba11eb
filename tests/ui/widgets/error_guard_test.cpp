#include "ui/widgets/error_guard.h"

#include "support/modal_driver.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <stdexcept>

using namespace jrx::test;

namespace {

// Installs a handler that records what it receives, and removes it again.
class ErrorGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        jrx::ui::setErrorHandler([this](const jrx::Error& error) { received << error.message(); });
    }
    void TearDown() override { jrx::ui::setErrorHandler(nullptr); }

    QStringList received;
};

} // namespace

TEST_F(ErrorGuard, HandsEveryKindOfExceptionFromASlotToTheHandler)
{
    struct Case {
        std::function<void()> fail;
        QString expected;
    } cases[] = {
        {[] { throw jrx::Error("cannot connect to database: no server"); }, "cannot connect to database: no server"},
        {[] { throw std::runtime_error("ไม่พบไฟล์"); }, "ไม่พบไฟล์"},
        {[] { throw 42; }, "An unknown error occurred."},
    };
    for (const Case& c : cases) {
        received.clear();
        QPushButton button;
        // clicked(bool) passes an argument the slot does not take.
        QObject::connect(&button, &QPushButton::clicked, &button, jrx::ui::guarded(c.fail));
        button.click();
        EXPECT_EQ(received, QStringList{c.expected});
    }
}

TEST_F(ErrorGuard, PassesTheSignalsArgumentsAndStaysQuietWithoutAnError)
{
    QSpinBox box;
    int seen = 0;
    QObject::connect(&box, &QSpinBox::valueChanged, &box, jrx::ui::guarded([&](int value) { seen = value; }));
    box.setValue(7);
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(received.isEmpty());
}

TEST(ErrorGuardDefault, WithoutAHandlerTheDefaultReportShowsTheMessage)
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    auto action = onNextModal([&](QWidget* dialog) {
        text = qobject_cast<QMessageBox*>(dialog)->text();
        icon = qobject_cast<QMessageBox*>(dialog)->icon();
        clickButton(dialog, "OK");
    });
    jrx::ui::guarded([] { throw jrx::Error("relation \"config\" does not exist"); })();
    EXPECT_TRUE(action->ran);
    EXPECT_EQ(text, "relation \"config\" does not exist");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(ErrorGuardDefault, AHandlerThatFailsHasItsOwnErrorReportedByDefault)
{
    jrx::ui::setErrorHandler([](const jrx::Error&) { throw jrx::Error("the handler broke"); });
    QString text;
    auto action = onNextModal([&](QWidget* dialog) {
        text = qobject_cast<QMessageBox*>(dialog)->text();
        clickButton(dialog, "OK");
    });
    jrx::ui::guarded([] { throw jrx::Error("first"); })();
    jrx::ui::setErrorHandler(nullptr);
    EXPECT_TRUE(action->ran);
    EXPECT_EQ(text, "the handler broke");
}
