#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace jrx::test {

// Acts on the next modal dialog from inside its own event loop, so a test can
// call code that shows a dialog and blocks, and still read and answer it.
//
//   auto seen = onNextModal([](QWidget* box) {
//       EXPECT_EQ(textOf(box), "...");
//       clickButton(box, "OK");
//   });
//   codeThatShowsAMessageBox();
//   EXPECT_TRUE(seen->ran);
struct ModalAction {
    bool ran = false;
    QString title; // the window title of the dialog acted on
};

// "Next" means a modal widget other than the one active when this is called.
// After timeoutMs without one the action is dropped (ran stays false).
std::shared_ptr<ModalAction> onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 10000);

// Drops every action still waiting for its dialog. The test main calls it
// after each test, so an action armed by one test never answers the boxes of
// the next one run in the same process.
void cancelPendingModalActions();

// Texts of the labels of a dialog, in layout order, joined by "\n".
QString textOf(QWidget* dialog);
// Captions of its buttons, accelerator "&" kept as written.
QStringList buttonTexts(QWidget* dialog);
// Clicks the button whose caption, with "&" removed, is `caption`; fails the test if none.
void clickButton(QWidget* dialog, const QString& caption);
// Sends a key press and release to the widget that has focus in the dialog.
void pressKey(QWidget* dialog, int key, int modifiers = 0);

} // namespace jrx::test
