#include "services/db/sendable_text.h"

#include "services/db/db_error.h"

namespace jrx::db {
namespace {

// Where the text cannot be sent whole, or -1.
qsizetype unsendableAt(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull() || c.isLowSurrogate())
            return i;
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
                return i;
            ++i;
        }
    }
    return -1;
}

} // namespace

void requireSendable(const QString& paramName, const Value& value)
{
    const auto* text = std::get_if<QString>(&value);
    if (!text)
        return;
    const qsizetype at = unsendableAt(*text);
    if (at < 0)
        return;
    throw DbError(
        QStringLiteral("parameter %1: its text holds %2 at position %3, which cannot be sent to the server")
            .arg(paramName,
                 text->at(at).isNull() ? QStringLiteral("a NUL character") : QStringLiteral("half of a surrogate pair"))
            .arg(at + 1));
}

} // namespace jrx::db
