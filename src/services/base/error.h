#pragma once

#include "services/base/export.h"

#include <QString>
#include <stdexcept>

namespace jrx {

// The one error type of the library. Errors travel to the caller unhandled and
// end in the application-wide handler, which shows message() as it stands, so
// the text is written for the user and never carries a secret.
//
// The destructor is defined in libjrxlib.so alone, so the type information a
// catch matches by exists once in a process, whichever library raised.
class JRX_EXPORT Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) { }
    ~Error() override;

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace jrx
