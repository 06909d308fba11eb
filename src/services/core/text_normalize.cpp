#include "services/core/text_normalize.h"

namespace jrx::core {

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QString mapAscii(const QString& text, char from, char to, int shift)
{
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() >= from && c.unicode() <= to)
            c = QChar(c.unicode() + shift);
    }
    return result;
}

} // namespace

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString asciiUpper(const QString& text)
{
    return mapAscii(text, 'a', 'z', 'A' - 'a');
}

QString asciiLower(const QString& text)
{
    return mapAscii(text, 'A', 'Z', 'a' - 'A');
}

} // namespace jrx::core
