#include "engine/expression/thai_digits.h"

namespace jrx::report {

QString withThaiDigits(const QString& text)
{
    constexpr char16_t kThaiZero = u'\u0E50';
    QString out = text;
    for (QChar& c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(char16_t(kThaiZero + (c.unicode() - u'0')));
    return out;
}

} // namespace jrx::report
