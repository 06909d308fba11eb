#include "platform/ui/widget_placement.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

namespace jrx::ui {

namespace {

const QWidget* mainWindowOtherThan(const QWidget* widget)
{
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate != widget && candidate->isVisible() && qobject_cast<QMainWindow*>(candidate))
            return candidate;
    return nullptr;
}

QRect areaToCentreOn(const QWidget* widget)
{
    if (const QWidget* main = mainWindowOtherThan(widget))
        return main->frameGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

} // namespace

void centreOverMainWindowOrScreen(QWidget* widget)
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
