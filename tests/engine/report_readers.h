#pragma once

#include "engine/data/dataset.h"
#include "engine/layout/prepare.h"

#include <QString>
#include <QStringList>
#include <ostream>

// Test failures show texts as text, Thai included.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace jrx::test {

// What the command-line readers of poppler make of a PDF.
QString pdfText(const QString& pdf); // pdftotext -raw, pages split by form feeds
QString pdfReadingText(const QString& pdf); // pdftotext in reading order, as readers rebuild it from places
QString pdfInfo(const QString& pdf, const QString& key); // one "Key: value" line of pdfinfo
QStringList pdfFonts(const QString& pdf); // pdffonts' table rows, one per font

// A word as pdftotext -bbox places it on its page, in points from the page's
// top-left corner; pages count from 1.
struct PdfWord {
    QString text;
    double xMin, xMax;
    double yMin = 0, yMax = 0;
    int page = 1;
};
QList<PdfWord> pdfWords(const QString& pdf);

// A template written to a scratch file and loaded, for tests that keep their
// templates inline.
report::Template templateFromText(const QString& xml, const QString& name = QStringLiteral("test.xml"));

// Prepares xml with the context and writes it as a PDF; returns the PDF's path.
QString preparePdf(const QString& xml, const report::ReportContext& context);

} // namespace jrx::test
