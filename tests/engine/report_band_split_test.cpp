// Cutting a laid-out band where a page ends: texts between lines with their
// styles on both sides, frames left open at the cut, fixed objects whole.
#include "report_readers.h"

#include "engine/layout/band_split.h"
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace jrx;
using namespace jrx::report;

namespace {

TextItem textItem(const QString& text, bool markup, double width = 150)
{
    TextItem t;
    t.text = text;
    t.markup = markup;
    t.font.size = 12;
    t.box = QRectF(0, 0, width, 10);
    t.box.setHeight(TextLayouts::shared().height(t));
    return t;
}

QString plain(const QString& text, bool markup)
{
    return markup ? QString(text)
                        .remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                  : text;
}

TEST(ReportBandSplit, TextsAreCutBetweenLinesWithTheirStylesOnBothSides)
{
    const struct {
        const char* text;
        bool markup;
        const char* tailStarts; // with the styles still open at the cut
    } cases[] = {
        {"บรรทัดแรก\nบรรทัดที่สอง\nบรรทัดที่สาม", false, "บรรทัดที่สอง"},
        {"แรก\r\nสอง", false, "สอง"},
        {"หนึ่ง\n\nสาม", false, "\nสาม"}, // an empty line is a line of its own
        {"<b>ตัวหนา <i>เอียง\nต่อ</i> จบ</b>", true, "<b><i>ต่อ"},
        {"<span foreground=\"#c00000\">แดง &amp; ดำ\nยังแดง</span>", true, "<span foreground=\"#c00000\">ยังแดง"},
    };
    for (const auto& c : cases) {
        const TextItem t = textItem(QString::fromUtf8(c.text), c.markup);
        ASSERT_GE(TextLayouts::shared().lines(t).size(), 2u) << c.text;
        const auto [head, tail] = TextLayouts::shared().cutBeforeLine(t, 1);
        EXPECT_TRUE(tail.startsWith(QString::fromUtf8(c.tailStarts))) << c.text << " | " << tail.toStdString();
        if (c.markup) {
            EXPECT_NO_THROW(TextLayouts::checkMarkup(head)) << head.toStdString();
            EXPECT_NO_THROW(TextLayouts::checkMarkup(tail)) << tail.toStdString();
        }
        // Nothing lost, nothing twice: only the line break between them goes.
        const QString whole = plain(t.text, c.markup);
        const QString joined = plain(head, c.markup) + plain(tail, c.markup);
        EXPECT_EQ(QString(joined).remove(u'\n').remove(u'\r'), QString(whole).remove(u'\n').remove(u'\r')) << c.text;
        EXPECT_EQ(whole.size() - joined.size(), QString::fromUtf8(c.text).contains(QLatin1String("\r\n")) ? 2 : 1)
            << c.text;
    }
}

TEST(ReportBandSplit, FixedObjectsMoveWholeAndFramesStayOpenAtTheCut)
{
    TextItem text = textItem(QStringLiteral("หนึ่ง\nสอง\nสาม\nสี่\nห้า\nหก"), false, 100);
    const std::vector<TextLayouts::Line> lines = TextLayouts::shared().lines(text);
    ASSERT_EQ(lines.size(), 6u);
    BoxItem frame;
    frame.box = text.box.adjusted(0, 0, 0, 2);
    frame.left = frame.right = frame.top = frame.bottom = true;
    LaidOutBand band;
    band.height = frame.box.bottom();
    band.items.push_back({frame, true});
    band.items.push_back({text, true});
    const double room = lines[3].bottom + 1; // four lines and a little

    // A fixed object standing across the cut takes the cut above itself.
    const struct {
        const char* name;
        double fixedTop; // a 30-point check box beside the text; < 0: none
        int headLines;
    } cases[] = {{"text alone", -1, 4}, {"check box across the cut", lines[2].bottom - 1, 2}};
    for (const auto& c : cases) {
        LaidOutBand b = band;
        if (c.fixedTop >= 0)
            b.items.push_back({CheckBoxItem{QRectF(120, c.fixedTop, 10, 30), true, 1, Qt::black}});
        const std::optional<BandCut> cut = cutBand(b, room);
        ASSERT_TRUE(cut) << c.name;
        const auto texts = [](const LaidOutBand& part) {
            QString all;
            for (const LaidOutBand::Item& i : part.items)
                if (const auto* t = std::get_if<TextItem>(&i.item))
                    all += t->text;
            return all;
        };
        EXPECT_EQ(texts(cut->head).split(u'\n').size(), c.headLines) << c.name;
        EXPECT_EQ(texts(cut->head) + u'\n' + texts(cut->tail), text.text) << c.name;
        for (const LaidOutBand::Item& i : cut->head.items) {
            EXPECT_LE(extentOf(i.item).bottom(), room + 0.01) << c.name;
            if (const auto* f = std::get_if<BoxItem>(&i.item)) {
                EXPECT_TRUE(f->top && !f->bottom) << c.name << ": open below";
            }
        }
        bool boxMoved = c.fixedTop < 0;
        for (const LaidOutBand::Item& i : cut->tail.items) {
            EXPECT_GE(extentOf(i.item).top(), -0.01) << c.name;
            if (const auto* f = std::get_if<BoxItem>(&i.item)) {
                EXPECT_TRUE(!f->top && f->bottom) << c.name << ": open above";
            }
            if (const auto* box = std::get_if<CheckBoxItem>(&i.item))
                boxMoved = box->box.height() == 30;
        }
        EXPECT_TRUE(boxMoved) << c.name << ": the check box goes whole to the next page";
    }
    // Room for less than a line: nothing to leave on this page.
    EXPECT_FALSE(cutBand(band, lines[0].bottom - 1));
}

} // namespace
