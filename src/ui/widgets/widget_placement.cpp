#include "ui/widgets/widget_placement.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

namespace jrx::ui {

namespace {

// A window the user sees as the host's: not the widget itself, nor a
// tooltip, popup menu or splash screen.
bool hostWindow(const QWidget* candidate, const QWidget* widget)
{
    if (!candidate || candidate == widget || !candidate->isWindow() || !candidate->isVisible())
        return false;
    const Qt::WindowType type = candidate->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen && type != Qt::Desktop;
}

const QWidget* windowToCentreOver(const QWidget* widget)
{
    if (const QWidget* active = QApplication::activeWindow(); hostWindow(active, widget))
        return active;
    for (const QWidget* candidate : QApplication::topLevelWidgets())
        if (hostWindow(candidate, widget))
            return candidate;
    return nullptr;
}

QRect areaToCentreOn(const QWidget* widget)
{
    if (const QWidget* host = windowToCentreOver(widget))
        return host->frameGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

} // namespace

void centreOverActiveWindowOrScreen(QWidget* widget)
{
    const QRect area = areaToCentreOn(widget);
    if (area.isEmpty())
        return;
    QRect frame = widget->frameGeometry();
    frame.moveCenter(area.center());
    widget->move(frame.topLeft());
}

void setHandCursorOnButtons(QWidget* widget)
{
    for (QPushButton* button : widget->findChildren<QPushButton*>())
        button->setCursor(Qt::PointingHandCursor);
}

} // namespace jrx::ui
