#include "engine/text/text_markup_cut.h"

#include <QRegularExpression>
#include <QStringList>

namespace jrx::report {
namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// Index in text after `count` code points.
qsizetype afterCodePoints(const QString& text, int count)
{
    qsizetype i = 0;
    for (; i < text.size() && count > 0; --count)
        i += text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

} // namespace

std::pair<QString, QString> cutPlainText(const QString& text, int codePoints)
{
    const qsizetype at = afterCodePoints(text, codePoints);
    qsizetype headEnd = at;
    if (text.left(at).endsWith(QLatin1String("\r\n")))
        headEnd -= 2;
    else if (at > 0 && isLineBreak(text[at - 1]))
        --headEnd;
    return {text.left(headEnd), text.mid(at)};
}

std::pair<QString, QString> cutMarkup(const QString& markup, int codePoints)
{
    QStringList open; // opening tags as written
    qsizetype i = 0;
    qsizetype lastShown = -1; // where the last character shown before the cut starts
    while (i < markup.size() && codePoints > 0) {
        if (markup[i] == u'<') {
            const qsizetype end = markup.indexOf(u'>', i);
            const QString tag = markup.mid(i, end - i + 1);
            if (tag.startsWith(QLatin1String("</")))
                open.removeLast();
            else if (!tag.endsWith(QLatin1String("/>")))
                open.append(tag);
            i = end + 1;
            continue;
        }
        lastShown = i;
        if (markup[i] == u'&')
            i = markup.indexOf(u';', i) + 1;
        else
            i += markup[i].isHighSurrogate() && i + 1 < markup.size() ? 2 : 1;
        --codePoints;
    }
    QString head = markup.left(lastShown >= 0 && isLineBreak(markup[lastShown]) ? lastShown : i);
    QString tail = markup.mid(i);
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        const qsizetype nameEnd = it->indexOf(QRegularExpression(QStringLiteral("[\\s>]")), 1);
        head += QStringLiteral("</") + it->mid(1, nameEnd - 1) + u'>';
    }
    return {head, open.join(QString()) + tail};
}

} // namespace jrx::report
