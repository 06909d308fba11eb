/*
 * Tries the modal driver on real Qt message boxes. onNextModal has to come before exec(), which
 * blocks until the box closes; the returned action then tells whether the callback ran.
 */
#include "support/modal_driver.h"

#include <gtest/gtest.h>

#include <QMessageBox>

using namespace jrx::test;

TEST(ModalDriver, ReadsAndAnswersARealMessageBox)
{
    QMessageBox box(QMessageBox::Question, "Confirm", "ลบข้อมูล ?", QMessageBox::Yes | QMessageBox::No);
    QString seenText;
    QStringList seenButtons;
    auto action = onNextModal([&](QWidget* dialog) {
        seenText = textOf(dialog);
        seenButtons = buttonTexts(dialog);
        clickButton(dialog, "No");
    });
    const int answer = box.exec();
    EXPECT_TRUE(action->ran);
    EXPECT_EQ(action->title, "Confirm");
    EXPECT_TRUE(seenText.contains("ลบข้อมูล ?"));
    EXPECT_EQ(seenButtons.size(), 2);
    EXPECT_EQ(answer, QMessageBox::No);
}

TEST(ModalDriver, PressesKeysInTheDialog)
{
    QMessageBox box(QMessageBox::Question, "Confirm", "Go on?", QMessageBox::Yes | QMessageBox::No);
    // With Yes as the default, an answer of No can only come from Escape, which Qt maps to the
    // box's single button of the No role.
    box.setDefaultButton(QMessageBox::Yes);
    auto action = onNextModal([](QWidget* dialog) { pressKey(dialog, Qt::Key_Escape); });
    EXPECT_EQ(box.exec(), QMessageBox::No);
    EXPECT_TRUE(action->ran);
}
