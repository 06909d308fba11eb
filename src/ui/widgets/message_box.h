#pragma once

#include <QString>

namespace jrx::ui {

// The library's message boxes. Each is modal and returns when the user has
// closed it; each is centred over the application's active top-level window,
// or over the screen when there is none. Titles and button captions are fixed
// English texts whatever the user's language: callers choose the language of
// the message. Every box shown is logged (its text) in jrx.ui.
//
// Where nobody can answer (unattended.h) a box does not wait: it is logged,
// saved as box-N.png when a snapshot folder is set, and answered with its
// default button at once.

// Information box on a coloured background: information icon, title
// "Information", one button "OK" (the default). `bkColor` is a colour integer
// (blue * 65536 + green * 256 + red); the text is black; push buttons show the
// hand cursor.
void showStyledMessage(const QString& message, int bkColor);

// Confirmation box styled as showStyledMessage: question icon, title
// "Confirm", buttons "&Yes" (the default) and "&No". True exactly when the user
// chose Yes; No, Escape and closing the window give false.
bool confirmStyled(const QString& message, int bkColor);

// The platform's plain information box: the application's name as title, the
// text and one "OK" button, in the platform's own colours.
void showPlainMessage(const QString& message);

// How an error is reported when no handler of the application takes it
// (before the company module exists): an error box with the application's
// name as title, the message as it stands and one "OK" button.
void showDefaultErrorReport(const QString& message);

} // namespace jrx::ui
