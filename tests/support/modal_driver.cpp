/*
 * Lets a test answer a dialog that blocks its caller. A polling timer, armed beforehand, keeps
 * firing inside the dialog's event loop, finds the dialog and hands it to the test's action, which
 * can use the helpers to read texts, click or press keys. The result is shared between the timer
 * and the test, so either may outlive the other.
 */
#include "support/modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace jrx::test {

namespace {

// The polling timers of pending actions are found by this name.
const char* const kPendingActionName = "jrx_pending_modal_action";

} // namespace

std::shared_ptr<ModalAction> onNextModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto result = std::make_shared<ModalAction>();
    // A guarded pointer turns null if that dialog is destroyed, so a new one at the same address
    // is not mistaken for it.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // Owned by the application object, where cancelPendingModalActions looks for it by name.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QLatin1String(kPendingActionName));
    timer->setInterval(10);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before.data() && modal->isVisible()) {
            // Stopped before anything else, because the wait below runs the event loop and another
            // tick would act twice.
            timer->stop();
            timer->deleteLater();
            result->ran = true;
            result->title = modal->windowTitle();
            // Keys go to the focus widget, which exists only once the dialog is
            // active; a loaded machine activates it a little after showing it.
            modal->activateWindow();
            if (!QTest::qWaitForWindowActive(modal, 5000))
                ADD_FAILURE() << "the dialog " << modal->windowTitle().toStdString() << " never became active";
            action(modal);
            return;
        }
        *waited += timer->interval();
        if (*waited >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return result;
}

void cancelPendingModalActions()
{
    for (QTimer* timer : qApp->findChildren<QTimer*>(QLatin1String(kPendingActionName), Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so the stop is what prevents one more tick.
        timer->stop();
        timer->deleteLater();
    }
}

QString textOf(QWidget* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join('\n');
}

QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts << button->text();
    return texts;
}

void clickButton(QWidget* dialog, const QString& caption)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        // "&OK" is thus found as "OK".
        if (QString(button->text()).remove('&') == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button '" << caption.toStdString() << "' in " << dialog->windowTitle().toStdString();
}

void pressKey(QWidget* dialog, int key, int modifiers)
{
    // With no focus widget, the dialog itself gets the key.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
}

} // namespace jrx::test
