// The configuration module's two boxes, read off the real widgets.
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "support/modal_driver.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace jrx::test;

namespace {

class ModuleBoxes : public ::testing::Test {
protected:
    WorkingFolder folder{QStringLiteral("boxes")};
    TDmConfig module;
};

TEST_F(ModuleBoxes, ShowMessageIsPaleBlueWithBlackTextAndHandCursors)
{
    struct {
        QString title, text, defaultButton;
        QStringList buttons;
        QColor background, text_colour;
        bool handCursors = true;
    } seen;
    auto action = onNextModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = buttonTexts(box);
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.background = box->grab().toImage().pixelColor(2, 2);
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == seen.text)
                seen.text_colour = label->palette().color(QPalette::WindowText);
        for (QPushButton* button : box->findChildren<QPushButton*>())
            seen.handCursors &= button->cursor().shape() == Qt::PointingHandCursor;
        clickButton(box, "OK");
    });
    module.ShowMessage("บันทึกเรียบร้อย");
    ASSERT_TRUE(action->ran);
    EXPECT_EQ(seen.title, "Information");
    EXPECT_EQ(seen.text, "บันทึกเรียบร้อย");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_EQ(seen.background, QColor(216, 228, 248));
    EXPECT_EQ(seen.text_colour, QColor(Qt::black));
    EXPECT_TRUE(seen.handCursors);
}

TEST_F(ModuleBoxes, ConfirmYesAnswersByKey)
{
    const struct {
        int key;
        bool answer;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        QStringList buttons;
        auto action = onNextModal([&](QWidget* box) {
            buttons = buttonTexts(box);
            pressKey(box, c.key);
        });
        EXPECT_EQ(module.ConfirmYes("ลบข้อมูล ?"), c.answer) << c.key;
        ASSERT_TRUE(action->ran);
        EXPECT_EQ(action->title, "Confirm");
        EXPECT_EQ(buttons, (QStringList{"&Yes", "&No"}));
    }
}

} // namespace
