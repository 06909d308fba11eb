#include "services/db/names.h"

#include <QChar>
#include <string_view>

namespace jrx::db {

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

bool sameName(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size()) // ASCII folds one unit to one unit
        return !(isAscii(a) && isAscii(b)) && a.compare(b, Qt::CaseInsensitive) == 0;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t diff = x[i] ^ y[i];
        if (diff == 0)
            continue;
        if (x[i] >= 0x80 || y[i] >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x[i] | 0x20;
        if (diff != 0x20 || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

int indexOfName(const QStringList& names, QStringView name) noexcept
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (sameName(names[i], name))
            return static_cast<int>(i);
    return -1;
}

size_t nameHash(QStringView name) noexcept
{
    // Other collisions only cost a comparison, so an ASCII unit is hashed with
    // its 0x20 bit set (which folds the letters); anything else is folded,
    // surrogates left out.
    size_t hash = 14695981039346656037ull;
    for (const char16_t u : std::u16string_view(name.utf16(), size_t(name.size()))) {
        char16_t folded = u;
        if (u < 0x80)
            folded = u | 0x20;
        else if (QChar::isSurrogate(u))
            continue;
        else
            folded = char16_t(QChar::toCaseFolded(char32_t(u)));
        hash = (hash ^ folded) * 1099511628211ull;
    }
    return hash;
}

} // namespace jrx::db
