#include "ui/dialogs/key_preview.h"

#include "ui/widgets/error_guard.h"

#include <QKeyEvent>
#include <QWidget>

namespace jrx::dialogs {

KeyPreview::KeyPreview(QWidget* form, Handler onKeyDown)
    : QObject(form), m_form(form), m_onKeyDown(std::move(onKeyDown))
{
    form->installEventFilter(this);
    for (QWidget* control : form->findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_enabled)
        return false;
    // Keys go to the focused control first (the form itself when none has
    // the focus); anywhere else the key is only passing through to a parent.
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* target = m_form->focusWidget() ? m_form->focusWidget() : m_form;
    if (watched == target)
        jrx::ui::guarded(m_onKeyDown)(key);
    // The handler has dealt with Enter and Escape; the dialog's own handling
    // (default button, reject) must not act on them a second time.
    return watched == m_form && isFormKey(key->key());
}

bool KeyPreview::isFormKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

} // namespace jrx::dialogs
