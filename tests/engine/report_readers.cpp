#include "report_readers.h"

#include "engine/output/file_export.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace jrx::test {
namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// -raw keeps the order in which the page draws its texts; -layout would
// guess columns and put blanks inside Thai words.
QString pdfText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
}

QString pdfReadingText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

QString pdfInfo(const QString& pdf, const QString& key)
{
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(out).captured(1).trimmed();
}

QStringList pdfFonts(const QString& pdf)
{
    // Two heading lines, then one row per font.
    return run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
}

QList<PdfWord> pdfWords(const QString& pdf)
{
    const QString out = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.append({m.captured(5), m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(),
                      m.captured(4).toDouble(), page});
    }
    return words;
}

report::Template templateFromText(const QString& xml, const QString& name)
{
    const QString path = QDir(scratchDir(QStringLiteral("template"))).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    f.close();
    return report::Template::load(path);
}

QString preparePdf(const QString& xml, const report::ReportContext& context)
{
    const report::Document doc = report::prepare(templateFromText(xml), context);
    const QString pdf = QDir(scratchDir(QStringLiteral("pdf"))).filePath(QStringLiteral("out.pdf"));
    report::exportPdf(doc, pdf);
    return pdf;
}

} // namespace jrx::test
