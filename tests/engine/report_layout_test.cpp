// Bands, groups, aggregates, stretching text, markup, pictures and check
// boxes, seen in the prepared pages and in what the PDF reader gets back.
#include "report_readers.h"

#include "engine/output/file_export.h"
#include "engine/text/text_layout.h"
#include "services/base/error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace jrx;
using namespace jrx::report;

namespace {

QStringList textsOf(const Page& page)
{
    QStringList out;
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<TextItem>(&item))
            out << t->text;
    return out;
}

const TextItem* findText(const Page& page, const QString& text)
{
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    return nullptr;
}

TableDataset sales()
{
    // Two regions; the report groups by region.
    return TableDataset({QStringLiteral("region"), QStringLiteral("shop"), QStringLiteral("amount")},
                        {{QStringLiteral("เหนือ"), QStringLiteral("เชียงใหม่"), 100},
                         {QStringLiteral("เหนือ"), QStringLiteral("ลำปาง"), 50},
                         {QStringLiteral("ใต้"), QStringLiteral("ภูเก็ต"), 200},
                         {QStringLiteral("ใต้"), QStringLiteral("หาดใหญ่"), 25},
                         {QStringLiteral("ใต้"), QStringLiteral("สงขลา"), 5}});
}

TEST(ReportLayout, GroupsAndAggregatesResetWhereTheyStand)
{
    TableDataset data = sales();
    ReportContext context;
    context.addDataset(QStringLiteral("Sales"), &data);
    const QString xml = QStringLiteral(R"(<report version="1">
  <masterData name="Shop" dataset="Sales" height="6">
    <group condition='&lt;Sales."region"&gt;'>
      <groupHeader height="6"><text width="100" height="6">ภาค [&lt;Sales."region"&gt;]</text></groupHeader>
      <groupFooter height="6"><text width="100" height="6">รวมภาค [&lt;Sales."region"&gt;] [Sum(&lt;Sales."amount"&gt;)] ([Count(Shop)] ร้าน)</text></groupFooter>
    </group>
    <text width="100" height="6">[Line#]. [&lt;Sales."shop"&gt;] [&lt;Sales."amount"&gt;] สะสม [Sum(&lt;Sales."amount"&gt;, Shop, 'report')]</text>
    <footer height="6"><text width="100" height="6">รวมทั้งสิ้น [Sum(&lt;Sales."amount"&gt;)] เฉลี่ย [Avg(&lt;Sales."amount"&gt;, Shop)] สูงสุด [Max(&lt;Sales."amount"&gt;, Shop)]</text></footer>
  </masterData>
  <reportSummary height="6"><text width="100" height="6">ต่ำสุด [Min(&lt;Sales."amount"&gt;, Shop)]</text></reportSummary>
</report>)");
    const Document doc = prepare(test::templateFromText(xml), context);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(textsOf(doc.pages[0]),
              QStringList({"ภาค เหนือ", "1. เชียงใหม่ 100 สะสม 100", "2. ลำปาง 50 สะสม 150", "รวมภาค เหนือ 150 (2 ร้าน)",
                           "ภาค ใต้", "3. ภูเก็ต 200 สะสม 350", "4. หาดใหญ่ 25 สะสม 375", "5. สงขลา 5 สะสม 380",
                           "รวมภาค ใต้ 230 (3 ร้าน)", "รวมทั้งสิ้น 380 เฉลี่ย 76 สูงสุด 200", "ต่ำสุด 5"}));
}

TEST(ReportLayout, EachFieldIsReadFromItsOwnDatasetAtItsCurrentRowWhateverItsPlaceAndLetterCase)
{
    // The same field names stand at other places in the second dataset, and
    // are written in other letter cases: every read finds its own.
    TableDataset items({QStringLiteral("code"), QStringLiteral("name")},
                       {{QStringLiteral("A1"), QStringLiteral("แอปเปิล")},
                        {QStringLiteral("B2"), QStringLiteral("กล้วย")},
                        {QStringLiteral("C3"), QStringLiteral("เชอร์รี")}});
    TableDataset shop({QStringLiteral("name"), QStringLiteral("code")},
                      {{QStringLiteral("ร้านดี"), QStringLiteral("S9")}});
    ReportContext context;
    context.addDataset(QStringLiteral("Items"), &items);
    context.addDataset(QStringLiteral("Shop"), &shop);
    const QString xml = QStringLiteral(R"(<report version="1">
  <masterData name="Item" dataset="Items" height="6">
    <text width="100" height="6">[&lt;Items."code"&gt;] [&lt;items."NAME"&gt;] / [&lt;Shop."code"&gt;] [&lt;SHOP."Name"&gt;] / [&lt;Items."Code"&gt;]</text>
  </masterData>
</report>)");
    const Document doc = prepare(test::templateFromText(xml), context);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(textsOf(doc.pages[0]),
              QStringList({"A1 แอปเปิล / S9 ร้านดี / A1", "B2 กล้วย / S9 ร้านดี / B2", "C3 เชอร์รี / S9 ร้านดี / C3"}));
}

TEST(ReportLayout, PageTotalsBandsKeptWholeAndHeadersOnEveryPage)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 30; ++i)
        rows.append(QVariantList{i});
    TableDataset data({QStringLiteral("n")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Numbers"), &data);
    // A 100 mm page with 10 mm margins leaves 80 mm: a 10 mm header, a 10 mm
    // footer and 6 rows of 10 mm each.
    const QString xml = QStringLiteral(R"(<report version="1">
  <page width="100" height="100"/>
  <pageHeader height="10" printOnFirstPage="false"><text width="80" height="10">ต่อ</text></pageHeader>
  <masterData name="Row" dataset="Numbers" height="10">
    <text width="80" height="10">แถว [&lt;Numbers."n"&gt;]</text>
  </masterData>
  <pageFooter height="10"><text width="80" height="10">หน้า [Page#]/[TotalPages#] รวมหน้านี้ [Sum(&lt;Numbers."n"&gt;, Row)]</text></pageFooter>
</report>)");
    const Document doc = prepare(test::templateFromText(xml), context);
    ASSERT_EQ(doc.pages.size(), 5u); // 7 rows on page 1 (no header), 6 on the rest
    EXPECT_EQ(textsOf(doc.pages[0]).first(), QStringLiteral("แถว 1"));
    EXPECT_EQ(textsOf(doc.pages[0]).last(), QStringLiteral("หน้า 1/5 รวมหน้านี้ 28")); // 1 + … + 7
    EXPECT_EQ(textsOf(doc.pages[1]).first(), QStringLiteral("ต่อ"));
    EXPECT_EQ(textsOf(doc.pages[1])[1], QStringLiteral("แถว 8"));
    EXPECT_EQ(textsOf(doc.pages[1]).last(), QStringLiteral("หน้า 2/5 รวมหน้านี้ 63")); // 8 + … + 13
    EXPECT_EQ(textsOf(doc.pages[4]).last(), QStringLiteral("หน้า 5/5 รวมหน้านี้ 140")); // 26 + … + 30
    for (const Page& page : doc.pages) {
        for (const PageItem& item : page.items) {
            const QRectF box = std::get<TextItem>(item).box;
            EXPECT_LE(box.bottom(), page.size.height() - 28.3) << "inside the bottom margin";
        }
    }
}

TEST(ReportLayout, NewPagesRepeatGroupHeadersAndEmptyBandsPrintWhenAsked)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 8; ++i)
        rows.append(QVariantList{i <= 6 ? QStringLiteral("ก") : QStringLiteral("ข"), i});
    TableDataset data({QStringLiteral("grp"), QStringLiteral("n")}, rows);
    TableDataset none({QStringLiteral("n")}, {});
    ReportContext context;
    context.addDataset(QStringLiteral("Rows"), &data);
    context.addDataset(QStringLiteral("None"), &none);
    // 80 mm of body: a group header and 7 rows of 10 mm fill a page.
    const QString xml = QStringLiteral(R"(<report version="1">
  <page width="100" height="100"/>
  <masterData name="Row" dataset="Rows" height="10">
    <group condition='&lt;Rows."grp"&gt;'>
      <groupHeader height="10" repeat="true" startNewPage="true"><text width="80" height="10">กลุ่ม [&lt;Rows."grp"&gt;]</text></groupHeader>
    </group>
    <text width="80" height="10">[&lt;Rows."n"&gt;]</text>
  </masterData>
  <masterData name="Empty" dataset="None" height="10" printIfEmpty="true">
    <header height="10"><text width="80" height="10">ไม่มีรายการ</text></header>
  </masterData>
  <masterData name="Skipped" dataset="None" height="10">
    <header height="10"><text width="80" height="10">ไม่ควรพิมพ์</text></header>
  </masterData>
</report>)");
    const Document doc = prepare(test::templateFromText(xml), context);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(textsOf(doc.pages[0]), QStringList({"กลุ่ม ก", "1", "2", "3", "4", "5", "6"}));
    // The second group starts a new page; the empty band's header follows.
    EXPECT_EQ(textsOf(doc.pages[1]), QStringList({"กลุ่ม ข", "7", "8", "ไม่มีรายการ"}));

    rows.clear();
    for (int i = 1; i <= 10; ++i)
        rows.append(QVariantList{QStringLiteral("ก"), i});
    TableDataset longGroup({QStringLiteral("grp"), QStringLiteral("n")}, rows);
    context.addDataset(QStringLiteral("Rows"), &longGroup);
    const Document repeated = prepare(test::templateFromText(xml), context);
    ASSERT_EQ(repeated.pages.size(), 2u);
    EXPECT_EQ(textsOf(repeated.pages[1]).mid(0, 2), QStringList({"กลุ่ม ก", "8"})); // the group's header again
}

TEST(ReportLayout, StretchingThaiTextWrapsAtWordsAndPushesWhatFollows)
{
    const QString paragraph = QStringLiteral(
        "บริษัทขอขอบพระคุณลูกค้าทุกท่านที่ให้ความไว้วางใจในสินค้าและบริการของเรามาโดยตลอด "
        "หากมีข้อสงสัยเกี่ยวกับใบสั่งขายฉบับนี้กรุณาติดต่อฝ่ายขายภายในเจ็ดวันนับจากวันที่ได้รับเอกสาร");
    const QString xml = QStringLiteral(R"(<report version="1">
  <reportTitle height="8">
    <text name="Note" x="0" y="0" width="60" height="8" size="11" stretch="true">%1</text>
  </reportTitle>
  <reportSummary height="8"><text width="60" height="8">ถัดไป</text></reportSummary>
</report>)")
                            .arg(paragraph);
    const Document doc = prepare(test::templateFromText(xml), ReportContext());
    const TextItem* note = findText(doc.pages.at(0), paragraph);
    const TextItem* next = findText(doc.pages.at(0), QStringLiteral("ถัดไป"));
    ASSERT_TRUE(note && next);
    EXPECT_GT(note->box.height(), 40.0); // several lines of 11 pt, far more than 8 mm
    EXPECT_GE(next->box.top(), note->box.bottom());

    const QString pdf = test::scratchDir(QStringLiteral("wrap")) + QStringLiteral("/wrap.pdf");
    exportPdf(doc, pdf);
    const QStringList lines = test::pdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    // Joined again, the lines are the paragraph exactly; every break falls
    // between Thai words (libthai's dictionary), never inside one.
    QString joined;
    for (const QString& line : lines.mid(0, lines.size() - 2))
        joined += line.trimmed();
    EXPECT_EQ(joined.remove(u' '), QString(paragraph).remove(u' '));
    const QStringList words = {QStringLiteral("ขอขอบพระคุณ"), QStringLiteral("ลูกค้า"),   QStringLiteral("ไว้วางใจ"),
                               QStringLiteral("ใบสั่งขาย"),    QStringLiteral("ฝ่ายขาย"), QStringLiteral("เอกสาร")};
    for (const QString& w : words)
        EXPECT_TRUE(test::pdfText(pdf).contains(w)) << w.toStdString();
}

// One text that long would hold the program for minutes: refused, with a
// message, while a text at the limit still prepares.
TEST(ReportLayout, ATextBeyondTheLongestLaidOutIsRefusedWithItsLength)
{
    const struct {
        qsizetype length;
        bool refused;
    } cases[] = {{TextLayouts::kMaxLength, false}, {TextLayouts::kMaxLength + 1, true}, {1600000, true}};
    for (const auto& c : cases) {
        QString text = QStringLiteral("เงื่อนไข ").repeated(int(c.length / 9 + 1)).left(c.length);
        const QString xml = QStringLiteral(R"(<report version="1">
  <reportTitle height="8">
    <text name="Terms" x="0" y="0" width="180" height="8" size="10" wrap="false">%1</text>
  </reportTitle>
</report>)")
                                .arg(text);
        try {
            const Document doc = prepare(test::templateFromText(xml), ReportContext());
            EXPECT_FALSE(c.refused) << c.length;
            EXPECT_TRUE(findText(doc.pages.at(0), text)) << c.length;
        } catch (const Error& error) {
            EXPECT_TRUE(c.refused) << c.length << ": " << error.message().toStdString();
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("A text of %1 characters (\"เงื่อนไข").arg(c.length)))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("(at most 65536)"))) << error.message().toStdString();
        }
    }
}

TEST(ReportLayout, MarkupPicturesAndCheckBoxes)
{
    const QString dir = test::scratchDir(QStringLiteral("pictures"));
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + QStringLiteral("/logo.png")));
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "PNG");
    TableDataset row({QStringLiteral("photo"), QStringLiteral("paid")}, {{png, QStringLiteral("Y")}});
    ReportContext context;
    context.addDataset(QStringLiteral("Row"), &row);
    const QString xml = QStringLiteral(R"(<report version="1">
  <reportTitle height="60">
    <picture name="Logo" x="0" y="0" width="40" height="20" file="logo.png" keepAspect="false"/>
    <picture name="Photo" x="50" y="0" width="20" height="20" field='&lt;Row."photo"&gt;'/>
    <checkBox name="Paid" x="0" y="30" width="5" height="5" checked='&lt;Row."paid"&gt; = &apos;Y&apos;'/>
    <checkBox name="Void" x="10" y="30" width="5" height="5" checked="1 = 2"/>
    <text name="Styled" x="0" y="40" width="100" height="8" markup="true">ราคา &lt;b&gt;[&lt;Row."paid"&gt; + ' &lt;&amp;&gt;']&lt;/b&gt; &lt;font color="#ff0000"&gt;สุทธิ&lt;/font&gt;</text>
  </reportTitle>
</report>)");
    const Template t = test::templateFromText(xml, QStringLiteral("pictures.xml"));
    // The picture file is looked up beside the template.
    ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/logo.png"),
                            QFileInfo(t.model().file).dir().filePath(QStringLiteral("logo.png"))));
    const Document doc = prepare(t, context);
    const Page& page = doc.pages.at(0);
    std::vector<bool> checks;
    for (const PageItem& item : page.items)
        if (const auto* c = std::get_if<CheckBoxItem>(&item))
            checks.push_back(c->checked);
    EXPECT_EQ(checks, std::vector<bool>({true, false}));
    // Expression values are escaped inside markup; the template's own tags stay.
    EXPECT_EQ(textsOf(page),
              QStringList{QStringLiteral("ราคา <b>Y &lt;&amp;&gt;</b> <span foreground=\"#ff0000\">สุทธิ</span>")});

    const QImage image = renderPage(page, 96);
    const auto at = [&](double xMm, double yMm) {
        return image.pixelColor(int(xMm / 25.4 * 96 + 10 / 25.4 * 96), int(yMm / 25.4 * 96 + 10 / 25.4 * 96));
    };
    EXPECT_EQ(at(20, 10), QColor(Qt::red));
    EXPECT_EQ(at(60, 10), QColor(Qt::blue));
    const QString pdf = dir + QStringLiteral("/markup.pdf");
    exportPdf(doc, pdf);
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("ราคา Y <&> สุทธิ"))) << test::pdfText(pdf).toStdString();
}

TEST(ReportLayout, UnreadablePictureAndBadMarkupNameTheObject)
{
    const struct {
        const char* object;
        const char* message;
    } cases[] = {
        {R"(<picture name="Logo" width="10" height="10" file="no-such-logo.png"/>)", "picture Logo: the picture "},
        {R"(<picture name="Photo" width="10" height="10" field="'not an image'"/>)",
         "picture Photo: the picture in 'not an image' cannot be read"},
        {R"(<text name="Styled" width="10" height="10" markup="true">&lt;b&gt;open</text>)",
         "text Styled: markup cannot be read"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral("<report version=\"1\"><reportTitle height=\"20\">%1</reportTitle></report>")
                                .arg(QString::fromUtf8(c.object));
        try {
            prepare(test::templateFromText(xml), ReportContext());
            ADD_FAILURE() << c.object << " gave no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:1:"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

} // namespace
