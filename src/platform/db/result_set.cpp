#include "platform/db/result_set.h"

#include <string_view>

namespace jrx::db {

size_t ResultSet::NameHash::operator()(QStringView name) const noexcept
{
    // Names equal in any case must hash alike; other collisions only cost a
    // comparison. So an ASCII unit is hashed with its 0x20 bit set (which
    // folds the letters), anything else folded the way
    // QStringView::compare(Qt::CaseInsensitive) folds it, surrogates left out.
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

bool ResultSet::NameEqual::operator()(QStringView a, QStringView b) const noexcept
{
    // Column names are nearly always ASCII, compared here without Qt's
    // Unicode tables; anything else goes to Qt's comparison.
    if (a.size() != b.size())
        return a.compare(b, Qt::CaseInsensitive) == 0;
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

void ResultSet::addColumn(const QString& name, FieldKind kind)
{
    // A later column of the same name stays reachable by index only.
    m_index.try_emplace(name, static_cast<int>(columns.size()));
    columns.push_back({name, kind});
}

int ResultSet::indexOf(QStringView name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found->second;
}

} // namespace jrx::db
