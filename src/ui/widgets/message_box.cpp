#include "ui/widgets/message_box.h"

#include "services/base/logging.h"
#include "ui/widgets/application.h"
#include "ui/widgets/color_ref.h"
#include "ui/widgets/ui_thread.h"
#include "ui/widgets/unattended.h"
#include "ui/widgets/widget_placement.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

namespace jrx::ui {

namespace {

struct BoxButton {
    QString caption;
    QMessageBox::ButtonRole role;
};

struct BoxSpec {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QList<BoxButton> buttons;
    int defaultButton = 0;
    std::optional<QColor> background; // none: the platform's own colours
};

// The size of a message box is settled only while it is being shown, so it is
// centred from there.
class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        centreOverActiveWindowOrScreen(this);
    }
};

void paintBackground(QWidget* box, const QColor& background)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
}

// Where nobody can answer, the box is answered with its default button at
// once: waiting would stop the host for ever.
int answerUnattended(CentredMessageBox& box, const BoxSpec& spec)
{
    recordUnanswered(box, QStringLiteral("box"), spec.title, spec.buttons.at(spec.defaultButton).caption);
    return spec.defaultButton;
}

// Shows the box and returns the index of the button chosen. Escape and the
// window's close button choose the "No" button when there is one, otherwise
// the only button.
int runBox(const BoxSpec& spec)
{
    if (!showOnUiThread(QStringLiteral("The message box \"%1\"").arg(spec.title), [spec] { runBox(spec); }))
        return spec.defaultButton;
    ensureApplication();
    qCInfo(lcUi).noquote() << "message box" << spec.title << ":" << spec.text;

    CentredMessageBox box;
    box.setIcon(spec.icon);
    box.setWindowTitle(spec.title);
    box.setText(spec.text);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    for (const BoxButton& button : spec.buttons)
        buttons << box.addButton(button.caption, button.role);
    box.setDefaultButton(buttons.at(spec.defaultButton));
    if (spec.background) {
        setHandCursorOnButtons(&box);
        paintBackground(&box, *spec.background);
    }
    if (nobodyCanAnswer())
        return answerUnattended(box, spec);
    box.exec();
    return buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
}

// The application object may not exist yet (the library makes none before
// its first window), and its name is the title.
QString applicationTitle()
{
    ensureApplication();
    return QGuiApplication::applicationDisplayName();
}

} // namespace

void showStyledMessage(const QString& message, int bkColor)
{
    runBox({QMessageBox::Information,
            QStringLiteral("Information"),
            message,
            {{QStringLiteral("OK"), QMessageBox::AcceptRole}},
            0,
            fromColorRef(bkColor)});
}

bool confirmStyled(const QString& message, int bkColor)
{
    const int yes = 0;
    return runBox({QMessageBox::Question,
                   QStringLiteral("Confirm"),
                   message,
                   {{QStringLiteral("&Yes"), QMessageBox::YesRole}, {QStringLiteral("&No"), QMessageBox::NoRole}},
                   yes,
                   fromColorRef(bkColor)}) == yes;
}

void showPlainMessage(const QString& message)
{
    runBox({QMessageBox::NoIcon,
            applicationTitle(),
            message,
            {{QStringLiteral("OK"), QMessageBox::AcceptRole}},
            0,
            std::nullopt});
}

void showDefaultErrorReport(const QString& message)
{
    runBox({QMessageBox::Critical,
            applicationTitle(),
            message,
            {{QStringLiteral("OK"), QMessageBox::AcceptRole}},
            0,
            std::nullopt});
}

} // namespace jrx::ui
