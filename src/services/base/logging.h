#pragma once

#include <QLoggingCategory>

// The library's logging categories. An operator reads afterwards what the user
// was told and what failed; nothing that is secret (passwords, keys) is ever
// written to them. Enable or silence them with QT_LOGGING_RULES, for example
// "jrx.db.debug=true".
//
// Use them as qCInfo(jrx::lcUi) << ...; each is one category object for the
// whole process: an inline function with a local static, so that every
// translation unit and every layer shares it. The database layer's debug
// lines (every connect) are off unless asked for.
#define JRX_SHARED_LOGGING_CATEGORY(function, name, enabledFrom)                                                       \
    inline const QLoggingCategory& function()                                                                          \
    {                                                                                                                  \
        static const QLoggingCategory category(name, enabledFrom);                                                     \
        return category;                                                                                               \
    }

namespace jrx {

JRX_SHARED_LOGGING_CATEGORY(lcUi, "jrx.ui", QtDebugMsg)
JRX_SHARED_LOGGING_CATEGORY(lcDb, "jrx.db", QtInfoMsg)
JRX_SHARED_LOGGING_CATEGORY(lcNet, "jrx.net", QtDebugMsg)
JRX_SHARED_LOGGING_CATEGORY(lcReport, "jrx.report", QtDebugMsg)

} // namespace jrx

#undef JRX_SHARED_LOGGING_CATEGORY
