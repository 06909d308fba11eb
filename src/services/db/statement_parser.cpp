#include "services/db/statement_parser.h"

#include "services/db/names.h"

namespace jrx::db {
namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) { }

    ParsedStatement run()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            const QChar next = peek(1);
            if (c == u'\'')
                skipQuoted(u'\'', backslashEscapes());
            else if (c == u'"')
                skipQuotedName();
            else if (c == u'-' && next == u'-')
                skipLineComment();
            else if (c == u'/' && next == u'*')
                skipBlockComment();
            else if (c == u'$' && startsDollarQuote())
                skipDollarQuoted();
            else if (c == u':' && next == u':')
                m_pos += 2;
            else if (c == u':' && isNameStart(next) && !(m_pos > 0 && isNameChar(m_text[m_pos - 1])))
                takeParameter();
            else
                takeToken();
        }
        m_result.pieces.push_back({m_text.mid(m_pieceStart), -1});
        m_result.kind = kindOfStatement(m_tokens);
        return std::move(m_result);
    }

private:
    QChar peek(int ahead) const
    {
        const qsizetype at = m_pos + ahead;
        return at < m_text.size() ? m_text[at] : QChar();
    }

    // E'...' strings of PostgreSQL escape the quote with a backslash.
    bool backslashEscapes() const
    {
        if (m_pos == 0 || (m_text[m_pos - 1] != u'E' && m_text[m_pos - 1] != u'e'))
            return false;
        return m_pos == 1 || !isNameChar(m_text[m_pos - 2]);
    }

    void skipQuoted(QChar quote, bool backslash)
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (backslash && c == u'\\') {
                m_pos += 2;
            } else if (c == quote) {
                if (peek(1) != quote) {
                    ++m_pos;
                    return;
                }
                m_pos += 2; // doubled quote
            } else {
                ++m_pos;
            }
        }
    }

    void skipQuotedName()
    {
        skipQuoted(u'"', false);
        m_tokens.append(QStringLiteral("\""));
    }

    // A word, or a character other than a blank, for the statement's kind.
    void takeToken()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
            ++m_pos;
        if (m_pos > start) {
            m_tokens.append(m_text.mid(start, m_pos - start).toLower());
            return;
        }
        if (!m_text[m_pos].isSpace())
            m_tokens.append(m_text[m_pos]);
        ++m_pos;
    }

    void skipLineComment()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
            ++m_pos;
    }

    void skipBlockComment() // nested, as PostgreSQL reads them
    {
        int depth = 0;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == u'/' && peek(1) == u'*') {
                ++depth;
                m_pos += 2;
            } else if (m_text[m_pos] == u'*' && peek(1) == u'/') {
                m_pos += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_pos;
            }
        }
    }

    // $$ or $tag$ (a tag never starts with a digit, so $1 is not one).
    bool startsDollarQuote()
    {
        if (m_pos > 0 && isNameChar(m_text[m_pos - 1]))
            return false;
        qsizetype end = m_pos + 1;
        if (end < m_text.size() && isNameStart(m_text[end]))
            while (end < m_text.size() && isNameChar(m_text[end]))
                ++end;
        if (end >= m_text.size() || m_text[end] != u'$')
            return false;
        m_dollarTag = m_text.mid(m_pos, end - m_pos + 1);
        return true;
    }

    void skipDollarQuoted()
    {
        const qsizetype close = m_text.indexOf(m_dollarTag, m_pos + m_dollarTag.size());
        m_pos = close < 0 ? m_text.size() : close + m_dollarTag.size();
    }

    void takeParameter()
    {
        qsizetype end = m_pos + 1;
        while (end < m_text.size() && isNameChar(m_text[end]))
            ++end;
        const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
        int index = m_result.indexOf(name);
        if (index < 0) {
            index = static_cast<int>(m_result.names.size());
            m_result.names.append(name);
        }
        m_result.pieces.push_back({m_text.mid(m_pieceStart, m_pos - m_pieceStart), index});
        m_pos = end;
        m_pieceStart = end;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    qsizetype m_pieceStart = 0;
    QString m_dollarTag;
    QStringList m_tokens;
    ParsedStatement m_result;
};

} // namespace

bool ParsedStatement::isBlank() const
{
    for (const Piece& piece : pieces)
        if (piece.param >= 0 || !piece.text.trimmed().isEmpty())
            return false;
    return true;
}

int ParsedStatement::indexOf(const QString& name) const
{
    return indexOfName(names, name);
}

std::vector<int> ParsedStatement::occurrences() const
{
    std::vector<int> result;
    for (const Piece& piece : pieces)
        if (piece.param >= 0)
            result.push_back(piece.param);
    return result;
}

ParsedStatement parseStatement(const QString& statement)
{
    return Scanner(statement).run();
}

} // namespace jrx::db
