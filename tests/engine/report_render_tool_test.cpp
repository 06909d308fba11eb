// jrx-render as an operator runs it: files written, progress on long
// documents, and errors that point at the template position or the query.
#include "report_readers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace jrx;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun render(const QStringList& args)
{
    QProcess p;
    p.start(test::binaryDir() + QStringLiteral("/tools/jrx-render"), args);
    ToolRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString writeTemplate(const QString& name, const QString& xml)
{
    const QString path = QDir(test::scratchDir(QStringLiteral("tool"))).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    return path;
}

QString conn(const QString& database)
{
    return QStringLiteral("provider=PostgreSQL;server=%1;port=%2;database=%3;user=%4")
        .arg(test::serviceEnv("JRX_PG_SOCKET_DIR"), test::serviceEnv("JRX_PG_PORT"), database,
             test::serviceEnv("JRX_DB_USER"));
}

TEST(ReportRenderTool, WritesPdfAndJpegPagesAndNamesThem)
{
    const QString t = writeTemplate(QStringLiteral("hello.xml"), QStringLiteral(R"(<report version="1">
  <reportTitle height="10"><text width="100" height="10">[Greeting]</text></reportTitle>
</report>)"));
    const QString dir = test::scratchDir(QStringLiteral("tool-out"));
    const ToolRun r =
        render({t, QStringLiteral("--var"), QStringLiteral("Greeting='สวัสดี'"), QStringLiteral("--pdf"),
                dir + QStringLiteral("/a.pdf"), QStringLiteral("--jpeg"), dir + QStringLiteral("/a.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("%1/a.pdf\n%1/a.1.jpg\n").arg(dir));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/a.1.jpg")));
    EXPECT_TRUE(test::pdfText(dir + QStringLiteral("/a.pdf"))
                    .contains(QStringLiteral("สวัสดี"))); // the variable reached the page
}

TEST(ReportRenderTool, AFaceWrittenInManySizesIsOneFontOfThePdf)
{
    // The tool finds the template's faces before it prepares, each size in
    // a font map of its own; a face is still embedded once.
    const QString t = writeTemplate(QStringLiteral("sizes.xml"), QStringLiteral(R"(<report version="1">
  <reportTitle height="60">
    <text y="0" width="150" height="10" font="Laksaman" size="9">ราคา 9 Price</text>
    <text y="10" width="150" height="10" font="Laksaman" size="12">ราคา 12 Price</text>
    <text y="20" width="150" height="10" font="Laksaman" size="14">ราคา 14 Price</text>
    <text y="30" width="150" height="10" font="Laksaman" size="12" bold="true">ราคา 12 Bold</text>
    <text y="40" width="150" height="10" font="Laksaman" size="16" bold="true">ราคา 16 Bold</text>
  </reportTitle>
</report>)"));
    const QString pdf = test::scratchDir(QStringLiteral("tool-sizes")) + QStringLiteral("/s.pdf");
    const ToolRun r = render({t, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList faces; // the face's name, without the subset's prefix
    for (const QString& row : test::pdfFonts(pdf))
        faces << row.section(u' ', 0, 0).section(u'+', 1);
    faces.sort();
    EXPECT_EQ(faces, (QStringList{QStringLiteral("Laksaman"), QStringLiteral("Laksaman-Bold")}))
        << faces.join(u' ').toStdString();
    const QString text = test::pdfText(pdf);
    for (const char* shown : {"ราคา 9 Price", "ราคา 12 Price", "ราคา 14 Price", "ราคา 12 Bold", "ราคา 16 Bold"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
}

TEST(ReportRenderTool, RowsShapedAheadShowTheirOwnTextsAndTellTheirCutTextOnce)
{
    // The tool shapes the rows' texts on other threads while it works the
    // rows out; each row still shows its own text, and a text cut at its box
    // on the last rows is told once, with the first row it was cut on.
    const QString t = writeTemplate(QStringLiteral("rows.xml"), QStringLiteral(R"(<report version="1">
  <queries><query name="Numbers"><sql>select generate_series(1, 300) as n</sql></query></queries>
  <masterData name="Row" dataset="Numbers" height="6">
    <text name="Label" width="60" height="6" size="9">แถว [&lt;Numbers."n"&gt;] Row [&lt;Numbers."n"&gt;]</text>
    <text name="Note" x="60" width="20" height="6" size="9">[IIF(&lt;Numbers."n"&gt; &gt;= 295, 'ยาวเกินกล่อง ' + IntToStr(&lt;Numbers."n"&gt;) + ' too long for its box', 'สั้น')]</text>
  </masterData>
</report>)"));
    const QString pdf = test::scratchDir(QStringLiteral("tool-rows")) + QStringLiteral("/r.pdf");
    const ToolRun r =
        render({t, QStringLiteral("--conn"), conn(QStringLiteral("postgres")), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = test::pdfText(pdf);
    qsizetype at = 0;
    for (int n = 1; n <= 300; ++n) {
        const QString row = QStringLiteral("แถว %1 Row %1 ").arg(n);
        const qsizetype found = text.indexOf(row, at);
        ASSERT_GE(found, 0) << "row " << n << " after character " << at;
        at = found + row.size();
    }
    EXPECT_EQ(r.err.count(QStringLiteral("does not fit its box")), 1) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("text Note: the text does not fit its box and is cut: \"ยาวเกินกล่อง 295 "
                                      "too long for its box\"")))
        << r.err.toStdString();
}

TEST(ReportRenderTool, ErrorsNameTheTemplatePosition)
{
    const QString t = writeTemplate(QStringLiteral("broken.xml"),
                                    QStringLiteral("<report version=\"1\">\n  <reportTitle height=\"x\"/>\n</report>"));
    const ToolRun r =
        render({t, QStringLiteral("--pdf"), test::scratchDir(QStringLiteral("tool-bad")) + QStringLiteral("/b.pdf")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(t + QStringLiteral(":2:"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("attribute height must be a number"))) << r.err.toStdString();

    const ToolRun usage = render({t});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("nothing to do"))) << usage.err.toStdString();
}

TEST(ReportRenderTool, AMissingOrEmptyTemplateEndsWithAnErrorAndWritesNothing)
{
    const QString dir = test::scratchDir(QStringLiteral("tool-empty"));
    const struct {
        QString templatePath;
        QString message;
    } cases[] = {
        {dir + QStringLiteral("/no-such.xml"), QStringLiteral("/no-such.xml: no such template file")},
        {writeTemplate(QStringLiteral("empty.xml"), QStringLiteral("<report version=\"1\"/>")),
         QStringLiteral("/empty.xml holds no bands: there is nothing to render")},
    };
    for (const auto& c : cases) {
        const ToolRun r = render({c.templatePath, QStringLiteral("--pdf"), dir + QStringLiteral("/out.pdf"),
                                  QStringLiteral("--jpeg"), dir + QStringLiteral("/out.jpg")});
        EXPECT_EQ(r.exitCode, 1) << c.templatePath.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/out.pdf")));
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/out.1.jpg")));
    }
}

TEST(ReportRenderTool, RunsQueriesShowsProgressAndTheFailingQuery)
{
    const QString t = writeTemplate(QStringLiteral("numbers.xml"), QStringLiteral(R"(<report version="1">
  <queries><query name="Numbers"><sql>select generate_series(1, :last) as n</sql><param name="last" value="Last"/></query></queries>
  <variables><variable name="Last" value="10"/></variables>
  <masterData name="Row" dataset="Numbers" height="10"><text width="100" height="10">[&lt;Numbers."n"&gt;]</text></masterData>
</report>)"));
    const QString pdf = test::scratchDir(QStringLiteral("tool-db")) + QStringLiteral("/n.pdf");
    const ToolRun r = render({t, QStringLiteral("--conn"), conn(QStringLiteral("postgres")), QStringLiteral("--var"),
                              QStringLiteral("last=600"), QStringLiteral("--pdf"), pdf, QStringLiteral("--jpeg"),
                              test::scratchDir(QStringLiteral("tool-jpeg")) + QStringLiteral("/n.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Preparing, then writing each output, each on a line of its own.
    for (const char* line : {"jrx-render: 20 pages prepared\n", "jrx-render: 20 PDF pages written\n",
                             "jrx-render: 20 JPEG pages written\n", "jrx-render: 23 page(s)\n"})
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(line))) << line << " in " << r.err.toStdString();
    EXPECT_EQ(r.out.count(u'\n'), 1 + 23); // the PDF and every page image

    const ToolRun bad = render({t, QStringLiteral("--conn"), conn(QStringLiteral("postgres")), QStringLiteral("--var"),
                                QStringLiteral("last='many'"), QStringLiteral("--pdf"), pdf + QStringLiteral(".2")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("numbers.xml:2:"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("query Numbers: "))) << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".2")));
}

} // namespace
