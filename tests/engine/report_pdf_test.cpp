// The PDF writer as readers see its files: poppler's text extraction, page
// count and sizes, and its rasteriser compared with the pages the raster
// painter draws from the same document.
#include "report_readers.h"

#include "engine/output/file_export.h"
#include "engine/pdf/pdf_file.h"
#include "services/base/error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>

using namespace jrx;
using namespace jrx::report;

namespace {

QString scratchPdf(const QString& name)
{
    return QDir(test::scratchDir(name)).filePath(QStringLiteral("out.pdf"));
}

// Page `page` (1-based) as pdftoppm draws it at the given resolution.
QImage rasterised(const QString& pdf, int page, int dotsPerInch)
{
    const QString stem = QFileInfo(pdf).path() + QStringLiteral("/page");
    const int status = QProcess::execute(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"),
                                          QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    EXPECT_EQ(status, 0);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of `a` that no pixel of `b` within one pixel comes close to: two
// rasterisers smooth edges and snap thin lines differently by a pixel, and
// nothing else may differ.
int unmatchedPixels(const QImage& a, const QImage& b)
{
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    if (bx >= 0 && by >= 0 && bx < b.width() && by < b.height())
                        best = std::min(best, channelDistance(a.pixel(x, y), b.pixel(bx, by)));
                }
            unmatched += best > 96;
        }
    return unmatched;
}

TextItem text(const QString& s, QRectF box, const QString& family = QStringLiteral("Laksaman"), double size = 14)
{
    TextItem t;
    t.box = box;
    t.text = s;
    t.font.family = family;
    t.font.size = size;
    t.color = Qt::black;
    t.wordWrap = false;
    return t;
}

// Four quadrants of distinct colours, twice as wide as high.
QImage quadrants()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 10, Qt::red);
    p.fillRect(20, 0, 20, 10, Qt::green);
    p.fillRect(0, 10, 20, 10, Qt::blue);
    p.fillRect(20, 10, 20, 10, QColor(255, 255, 0, 128)); // half transparent
    return image;
}

TEST(ReportPdf, ThaiTextComesBackAsWrittenFromEveryCluster)
{
    // Tone marks over upper vowels, a vowel the fonts split in two and put
    // around a tone mark, tall letters whose marks take shifted shapes,
    // letters whose tails go under a lower vowel, and Latin ligatures (one
    // glyph for several letters). Each face shapes them its own way.
    const QStringList lines = {
        QStringLiteral("ก๋วยเตี๋ยว ซีอิ๊ว ปี่ ฝั่ง ฟื้น"),  QStringLiteral("น้ำ ค่ำ ทำ กล้ำ ซ้ำ จำนวน"), QStringLiteral("ฐู ญู ฎุ ฏู ปู่ ป่า"),
        QStringLiteral("office fluffy waffle"), QStringLiteral("ปั้น ฝ้าย ฟ้า น้ำปลา"),
    };
    // Arial resolves to a face with PostScript outlines, the others to
    // TrueType ones. Angsana New (Kinnari here), Garuda and Noto Sans Thai
    // have their marks moved off the pen, over tall letters and vowels.
    for (const QString& family :
         {QStringLiteral("Laksaman"), QStringLiteral("Loma"), QStringLiteral("Noto Sans"), QStringLiteral("Arial"),
          QStringLiteral("Angsana New"), QStringLiteral("Garuda"), QStringLiteral("Noto Sans Thai")}) {
        Page page{QSizeF(595, 400), {}};
        for (int i = 0; i < lines.size(); ++i)
            page.items.push_back(text(lines[i], QRectF(20, 20 + 30 * i, 550, 24), family));
        Document doc;
        doc.pages.push_back(page);
        const QString pdf = scratchPdf(QStringLiteral("thai-clusters"));
        exportPdf(doc, pdf);
        const QStringList extracted = test::pdfText(pdf).remove(u'\f').split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(extracted, lines) << family.toStdString();
    }
}

// A font's map from glyphs back to text is written in sections of at most a
// hundred glyphs; a font showing several hundred still gives back each one.
TEST(ReportPdf, EveryGlyphOfAFontShowingHundredsComesBackAsWritten)
{
    QString all;
    for (char16_t c = u'!'; c <= u'~'; ++c)
        all += QChar(c);
    for (char16_t c = 0x0E01; c <= 0x0E2E; ++c) // the Thai consonants
        all += QChar(c);
    for (char16_t c = 0x0E50; c <= 0x0E59; ++c) // the Thai digits
        all += QChar(c);
    QStringList lines;
    for (qsizetype from = 0; from < all.size(); from += 25)
        lines << all.mid(from, 25);
    Page page{QSizeF(595, 400), {}};
    for (int i = 0; i < lines.size(); ++i)
        page.items.push_back(text(lines[i], QRectF(20, 20 + 30 * i, 550, 24)));
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("many-glyphs"));
    exportPdf(doc, pdf);
    EXPECT_EQ(test::pdfText(pdf).remove(u'\f').split(u'\n', Qt::SkipEmptyParts), lines);
}

// A font's map from glyphs to text holds a character beyond the basic
// plane as two UTF-16 units.
TEST(ReportPdf, CharactersBeyondTheBasicPlaneComeBackAsWritten)
{
    const QString line = QStringLiteral("𝐀𝐁𝐂 𝔽𝕆𝕆 𝑥 = 𝟏𝟐");
    Document doc;
    doc.pages.push_back({QSizeF(300, 100), {text(line, QRectF(20, 20, 260, 30), QStringLiteral("Noto Sans Math"))}});
    const QString pdf = scratchPdf(QStringLiteral("beyond-the-plane"));
    exportPdf(doc, pdf);
    EXPECT_EQ(test::pdfText(pdf).remove(u'\f').trimmed(), line);
}

TEST(ReportPdf, AReaderBoxesEachLineOfTextWhereTheLayoutPutIt)
{
    // A reader makes a word's box from the heights its font states, and
    // marks found and selected text with it. In every face the boxes of a
    // wrapped text's first line start at the text's top, and each next
    // line's where the one before ends, as the layout stacks the lines.
    for (const QString& family : {QStringLiteral("Laksaman"), QStringLiteral("Noto Sans Thai"), QStringLiteral("Arial"),
                                  QStringLiteral("Angsana New"), QStringLiteral("DejaVu Sans")}) {
        SCOPED_TRACE(family.toStdString());
        TextItem wrapped = text(QStringLiteral("ราคา สุทธิ Price ยอด"), QRectF(20, 30, 50, 250), family, 20);
        wrapped.wordWrap = true;
        Document doc;
        doc.pages.push_back({QSizeF(300, 300), {wrapped}});
        const QString pdf = scratchPdf(QStringLiteral("line-boxes"));
        exportPdf(doc, pdf);
        double lineTop = wrapped.box.top(), lineBottom = lineTop;
        int lines = 0;
        for (const test::PdfWord& word : test::pdfWords(pdf)) {
            if (std::abs(word.yMin - lineTop) > 0.05) { // the next line's first word
                lineTop = lineBottom;
                ++lines;
            }
            EXPECT_NEAR(word.yMin, lineTop, 0.05) << word.text.toStdString();
            lineBottom = word.yMax;
        }
        EXPECT_GE(lines, 2);
    }
}

TEST(ReportPdf, PagesLookAsTheRasterPainterDrawsThem)
{
    Page page{QSizeF(300, 200), {}};
    page.items.push_back(BoxItem{QRectF(10, 10, 120, 40), QColor(255, 200, 120), 1, Qt::black, true, true, true, true});
    page.items.push_back(text(QStringLiteral("จำนวนเงิน 1,234.50"), QRectF(14, 18, 116, 24)));
    TextItem marked = text(QStringLiteral("<b>ราคา</b> <u>สุทธิ</u> <span foreground=\"#c00000\">แดง</span>"),
                           QRectF(140, 14, 150, 24));
    marked.markup = true;
    page.items.push_back(marked);
    page.items.push_back(LineItem{QLineF(10, 60, 290, 60), 2, QColor(0, 0, 160)});
    page.items.push_back(CheckBoxItem{QRectF(10, 70, 16, 16), true, 1, Qt::black});
    page.items.push_back(ImageItem{QRectF(40, 70, 60, 60), quadrants(), true});
    page.items.push_back(ImageItem{QRectF(110, 70, 60, 30), quadrants(), false});
    BarcodeItem bars;
    bars.box = QRectF(180, 70, 100, 40);
    bars.columns = 10;
    bars.rows = 1;
    for (int i = 0; i < 10; i += 2)
        bars.bars.push_back(QRectF(i, 0, 1, 1));
    bars.color = Qt::black;
    page.items.push_back(bars);
    // A face without the italic asked for: fontconfig slants it, and the
    // PDF shows it slanted too, on both lines.
    TextItem slanted =
        text(QStringLiteral("เอียง ตัวเอน สองบรรทัด"), QRectF(180, 112, 110, 40), QStringLiteral("Noto Sans Thai"), 12);
    slanted.wordWrap = true; // the second line moves down from the first along the slant
    slanted.font.italic = true;
    page.items.push_back(slanted);
    TextItem wrapped = text(QStringLiteral("ข้าวหอมมะลิ ตราช้างทอง ถุงใหญ่ น้ำปลาแท้"), QRectF(10, 140, 120, 50));
    wrapped.wordWrap = true;
    wrapped.hAlign = HAlign::Center;
    page.items.push_back(wrapped);
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("look"));
    exportPdf(doc, pdf);

    const QImage drawn = renderPage(page, 144);
    const QImage read = rasterised(pdf, 1, 144);
    ASSERT_EQ(read.size(), drawn.size());
    // The raster painter blurs a scaled picture's corners where the reader
    // keeps them sharp: a few pixels, whereas a lost fill, a picture upside
    // down or text a point off its place leaves hundreds.
    EXPECT_LE(unmatchedPixels(read, drawn), 8);
    EXPECT_LE(unmatchedPixels(drawn, read), 8);
}

// How dark a region is: the sum of every pixel's darkness.
long long ink(const QImage& image, const QRect& region)
{
    long long sum = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

TEST(ReportPdf, AFaceWithoutBoldIsEmboldenedAsOnOtherOutputs)
{
    // fontconfig emboldens a face that has no bold; the raster painter grows
    // its outlines, the PDF strokes them: the strokes differ at corners, the
    // weight must not.
    Page page{QSizeF(300, 60), {}};
    TextItem bold =
        text(QStringLiteral("Bold 123 Weight"), QRectF(10, 10, 280, 40), QStringLiteral("DejaVu Math TeX Gyre"), 24);
    bold.font.bold = true;
    page.items.push_back(bold);
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("emboldened"));
    exportPdf(doc, pdf);
    const QRect all(0, 0, 600, 120);
    const double ratio = double(ink(rasterised(pdf, 1, 144), all)) / double(ink(renderPage(page, 144), all));
    EXPECT_NEAR(ratio, 1.0, 0.05);
}

// Where a page has ink: the smallest rectangle holding every dark pixel.
QRect inked(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ReportPdf, AFaceStandingInAtAScaleOfItsOwnKeepsThatSize)
{
    // fontconfig shows Angsana New as Kinnari at two thirds of its size,
    // across and down; the PDF's letters take the same room as the raster
    // painter's, to a pixel.
    Page page{QSizeF(300, 100), {}};
    TextItem priced =
        text(QStringLiteral("ราคา 1,250.00 บาท"), QRectF(10, 10, 280, 80), QStringLiteral("Angsana New"), 40);
    priced.wordWrap = true; // two lines: the second moves down at that scale too
    priced.box.setWidth(120);
    page.items.push_back(priced);
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("scaled-face"));
    exportPdf(doc, pdf);
    const QRect read = inked(rasterised(pdf, 1, 144)), drawn = inked(renderPage(page, 144));
    EXPECT_NEAR(read.left(), drawn.left(), 2);
    EXPECT_NEAR(read.right(), drawn.right(), 2);
    EXPECT_NEAR(read.top(), drawn.top(), 2);
    EXPECT_NEAR(read.bottom(), drawn.bottom(), 2);
}

TEST(ReportPdf, APictureKeepsItsAspectItsPixelsAndItsTransparency)
{
    // At 72 dots per inch a point is a pixel. Kept aspect: 40 × 20 in a
    // 60 × 60 box is 60 × 30, centred; stretched: the box itself.
    Page page{QSizeF(200, 100), {}};
    page.items.push_back(BoxItem{QRectF(0, 0, 200, 100), Qt::black, 0, {}});
    page.items.push_back(ImageItem{QRectF(10, 10, 60, 60), quadrants(), true});
    page.items.push_back(ImageItem{QRectF(100, 10, 80, 80), quadrants(), false});
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("picture"));
    exportPdf(doc, pdf);
    const QImage read = rasterised(pdf, 1, 72);
    const struct {
        QPoint at;
        QColor expected;
    } cases[] = {
        {{25, 32}, Qt::red},   {{55, 32}, Qt::green},
        {{25, 47}, Qt::blue},  {{55, 47}, QColor(128, 128, 0)}, // half yellow over black
        {{40, 18}, Qt::black}, {{40, 62}, Qt::black}, // above and below the kept aspect
        {{120, 30}, Qt::red},  {{160, 30}, Qt::green},
        {{120, 70}, Qt::blue}, {{160, 70}, QColor(128, 128, 0)},
    };
    for (const auto& c : cases)
        EXPECT_LE(channelDistance(read.pixel(c.at), c.expected.rgb()), 8)
            << c.at.x() << "," << c.at.y() << ": " << QColor(read.pixel(c.at)).name().toStdString();
}

TEST(ReportPdf, TextBeyondItsBoxIsCutAtTheBox)
{
    // A long line in a narrow box that does not wrap: letters beyond the
    // box (and the point of slack around it) are not drawn.
    Page page{QSizeF(300, 100), {}};
    page.items.push_back(text(QStringLiteral("ยาวเกินกล่อง ยาวเกินกล่อง ยาวเกินกล่อง"), QRectF(20, 20, 80, 30)));
    Document doc;
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("cut"));
    exportPdf(doc, pdf);
    const QImage read = rasterised(pdf, 1, 72);
    int inside = 0, beyond = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            if (qGray(read.pixel(x, y)) > 160)
                continue;
            (x >= 19 && x <= 101 ? inside : beyond) += 1;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(beyond, 0);
}

TEST(ReportPdf, PagesKeepTheirCountSizesAndProgress)
{
    const struct {
        std::vector<QSizeF> sizes;
        QStringList expected; // pdfinfo's page sizes
    } cases[] = {
        {{}, {QStringLiteral("595.28 x 841.89 pts (A4)")}}, // no page still gives one blank A4
        {{QSizeF(595.28, 841.89)}, {QStringLiteral("595.28 x 841.89 pts (A4)")}},
        {{QSizeF(595.28, 841.89), QSizeF(595.28, 419.53), QSizeF(300, 200)},
         {QStringLiteral("595.28 x 841.89 pts (A4)"), QStringLiteral("595.28 x 419.53 pts"),
          QStringLiteral("300 x 200 pts")}},
    };
    for (const auto& c : cases) {
        Document doc;
        for (const QSizeF& size : c.sizes)
            doc.pages.push_back({size, {text(QStringLiteral("หน้า"), QRectF(10, 10, 100, 20))}});
        QList<int> told;
        const QString pdf = scratchPdf(QStringLiteral("pages"));
        exportPdf(doc, pdf, {}, [&](int done) { told << done; });
        EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QString::number(c.expected.size()));
        QProcess info;
        info.start(
            QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(c.expected.size()), pdf});
        ASSERT_TRUE(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        for (int p = 0; p < c.expected.size(); ++p)
            EXPECT_TRUE(out.contains(QRegularExpression(
                QStringLiteral("Page\\s+%1 size:\\s+%2").arg(p + 1).arg(QRegularExpression::escape(c.expected[p])))))
                << out.toStdString();
        QList<int> expectedProgress;
        for (int p = 1; p <= int(c.sizes.size()); ++p)
            expectedProgress << p;
        EXPECT_EQ(told, expectedProgress);
    }
}

// A page's operators are written into room made ahead, which a report's
// page stays well within; a page holding several times that keeps every item
// in its place in the order drawn.
TEST(ReportPdf, APageFarFullerThanAReportKeepsEveryItemInOrder)
{
    constexpr int kColumns = 40, kRows = 80;
    Document doc;
    Page page{QSizeF(595.28, 841.89), {}};
    QStringList expected;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const QString number = QString::number(row * kColumns + column + 1);
            const QRectF box(10 + column * 14.5, 10 + row * 10.2, 14, 9);
            page.items.emplace_back(text(number, box, QStringLiteral("Laksaman"), 5));
            page.items.emplace_back(std::in_place_type<LineItem>, QLineF(box.bottomLeft(), box.bottomRight()), 0.25,
                                    Qt::black);
            expected << number;
        }
    doc.pages.push_back(page);
    const QString pdf = scratchPdf(QStringLiteral("full-page"));
    exportPdf(doc, pdf);
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    const QStringList words = test::pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_EQ(words, expected);
}

// Writes fail beyond a file size the process sets for itself (root may
// write anywhere, but not beyond this limit); the signal the kernel sends
// then is ignored, so the write returns its error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST(ReportPdf, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    const QString dir = test::scratchDir(QStringLiteral("unwritable"));
    const QString path = dir + QStringLiteral("/D.PDF");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous export");
    }
    Document doc;
    for (int p = 0; p < 20; ++p)
        doc.pages.push_back({QSizeF(595.28, 841.89),
                             {text(QStringLiteral("หน้าที่ %1 ของเอกสารที่ยาวพอ").arg(p + 1), QRectF(10, 10, 500, 20))}});
    try {
        const FileSizeLimit limit(1000);
        exportPdf(doc, path);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(path + QStringLiteral(" cannot be written: ")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("too large"), Qt::CaseInsensitive))
            << error.message().toStdString();
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous export"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("D.PDF")}); // no half file left
}

// Every position, size and width on a page is written this way: to the
// thousandth of a point, without trailing zeros or an exponent, a half
// thousandth rounded away from zero on either side, and a thousandth that
// rounds up carries into the digits before it.
TEST(ReportPdf, NumbersAreWrittenToTheThousandthOfAPoint)
{
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {10, "10"},
        {0.5, "0.5"},
        {0.05, "0.05"},
        {0.001, "0.001"},
        {-0.001, "-0.001"},
        {0.0004, "0"},
        {-0.0004, "0"},
        {12.3456, "12.346"},
        {-841.89, "-841.89"},
        {100.1, "100.1"},
        {0.9995, "1"},
        {19.9999, "20"},
        {595.28, "595.28"},
        {1e7, "10000000"},
        {-1e7, "-10000000"},
        {1234567.891, "1234567.891"},
        {0.0025, "0.003"},
        {-0.0025, "-0.003"},
        {2.0625, "2.063"},
        {-2.0625, "-2.063"},
        {-12.3456, "-12.346"},
        {9999999.9995, "10000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdfNumber(c.value), QByteArray(c.written)) << c.value;
    QByteArray out = "12 ";
    appendNumber(out, 0.25);
    EXPECT_EQ(out, QByteArray("12 0.25")) << "appended to what is there";
}

TEST(ReportPdf, APositionThatIsNoFiniteNumberFailsTheExportAndKeepsTheOldFile)
{
    const QString dir = test::scratchDir(QStringLiteral("not-finite"));
    const QString path = dir + QStringLiteral("/D.PDF");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        PageItem item;
    } cases[] = {
        {"a line ending at NaN", LineItem{QLineF(10, 10, nan, 20), 0.5, Qt::black}},
        {"a line ending at infinity", LineItem{QLineF(10, 10, 20, inf), 0.5, Qt::black}},
        {"a box at minus infinity", BoxItem{QRectF(-inf, 10, 50, 20), Qt::gray, 0, Qt::black}},
        {"a line of a width beyond any page", LineItem{QLineF(10, 10, 20, 20), 1e12, Qt::black}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("the previous export");
        }
        Document doc;
        doc.pages.push_back({QSizeF(595.28, 841.89), {text(QStringLiteral("ก่อน"), QRectF(10, 10, 100, 20)), c.item}});
        try {
            exportPdf(doc, path);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("no finite number of points")))
                << error.message().toStdString();
        }
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the previous export"));
    }
}

} // namespace
