#pragma once

#include <QString>

namespace jrx::report {

// Names of the report language (variables, datasets, functions) are matched
// without regard to letter case, and only ASCII letters are folded, so a Thai
// name compares as written.
inline QString upperName(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

} // namespace jrx::report
