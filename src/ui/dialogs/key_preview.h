#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace jrx::dialogs {

// Lets a form see every key press before its focused control does. The
// handler runs first; then the control gets the key as usual, since the
// handler consumes nothing.
//
// Enter and Escape belong to the handler: a control may still act on them,
// but the dialog's own handling of them (default button, reject) is off.
//
// Install it once the form's controls exist. It watches the form and every
// control inside it; a key that a control ignores and that travels on to its
// parents is seen only once, at the control it was meant for.
class KeyPreview : public QObject {
public:
    using Handler = std::function<void(QKeyEvent*)>;

    // Owned by the form (Qt child). The handler runs only while enabled; an
    // error it raises goes to the application's error handler.
    KeyPreview(QWidget* form, Handler onKeyDown);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isFormKey(int key);

    QWidget* m_form;
    Handler m_onKeyDown;
    bool m_enabled = false;
};

} // namespace jrx::dialogs
