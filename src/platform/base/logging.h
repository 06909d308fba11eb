#pragma once

#include <QLoggingCategory>

// The library's logging categories. An operator reads afterwards what the user
// was told and what failed; nothing that is secret (passwords, keys) is ever
// written to them. Enable or silence them with QT_LOGGING_RULES, for example
// "jrx.db.debug=true".
//
// Use them as qCInfo(jrx::lcUi) << ...; each is one category object for the
// whole process: an inline function with a local static, so that every
// translation unit and every layer shares it.
#define JRX_SHARED_LOGGING_CATEGORY(function, name)                                                                   \
    inline const QLoggingCategory& function()                                                                          \
    {                                                                                                                  \
        static const QLoggingCategory category(name);                                                                  \
        return category;                                                                                               \
    }

namespace jrx {

JRX_SHARED_LOGGING_CATEGORY(lcUi, "jrx.ui")
JRX_SHARED_LOGGING_CATEGORY(lcDb, "jrx.db")
JRX_SHARED_LOGGING_CATEGORY(lcNet, "jrx.net")
JRX_SHARED_LOGGING_CATEGORY(lcReport, "jrx.report")

} // namespace jrx

#undef JRX_SHARED_LOGGING_CATEGORY
