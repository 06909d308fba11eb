// A prepared document as the readers see it: pdftotext and pdfinfo for the
// PDF, Qt's image reader for the JPEG pages.
#include "report_readers.h"

#include "engine/output/file_export.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <functional>

using namespace jrx;
using namespace jrx::report;

namespace {

// Rows enough for three pages, with Thai names, and the amount in words of a
// line the test can look for.
const char* const kListing = R"(<report version="1" title="รายการสินค้า">
  <page width="210" height="297" marginLeft="15" marginTop="15" marginRight="15" marginBottom="15"/>
  <pageHeader height="12">
    <text x="0" y="0" width="180" height="10" font="Tahoma" size="14" bold="true" align="center">บริษัท ตัวอย่าง จำกัด</text>
  </pageHeader>
  <masterData name="Items" dataset="Items" height="8">
    <header height="8" repeat="true">
      <text x="0" y="0" width="20" height="8" frame="all" fill="#e0e0e0">ลำดับ</text>
      <text x="20" y="0" width="100" height="8" frame="all" fill="#e0e0e0">สินค้า</text>
      <text x="120" y="0" width="60" height="8" frame="all" fill="#e0e0e0" align="right">จำนวนเงิน</text>
    </header>
    <text x="0" y="0" width="20" height="8" frame="left right bottom">[Line#]</text>
    <text x="20" y="0" width="100" height="8" frame="right bottom">[&lt;Items."name"&gt;]</text>
    <text x="120" y="0" width="60" height="8" frame="right bottom" align="right" format="#,##0.00">[&lt;Items."amount"&gt;]</text>
    <footer height="10">
      <text x="120" y="1" width="60" height="8" align="right" bold="true" format="#,##0.00">[Sum(&lt;Items."amount"&gt;)]</text>
    </footer>
  </masterData>
  <reportSummary height="10">
    <text x="0" y="0" width="180" height="8">(หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์)</text>
  </reportSummary>
  <pageFooter height="8">
    <text x="0" y="0" width="180" height="6" align="right" size="9">หน้า [Page#] / [TotalPages#]</text>
  </pageFooter>
</report>)";

struct Listing {
    std::unique_ptr<TableDataset> items;
    ReportContext context;

    explicit Listing(int rows)
    {
        QList<QVariantList> data;
        for (int i = 1; i <= rows; ++i)
            data.append({QStringLiteral("สินค้าตัวอย่างชิ้นที่ %1").arg(i), 1000.0 + i});
        items = std::make_unique<TableDataset>(QStringList{QStringLiteral("name"), QStringLiteral("amount")}, data);
        context.addDataset(QStringLiteral("Items"), items.get());
    }
};

TEST(ReportOutput, PdfKeepsThaiTextNumbersAndPageCount)
{
    Listing listing(70);
    const QString pdf = test::preparePdf(QString::fromUtf8(kListing), listing.context);
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("รายการสินค้า"));
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Author")), QStringLiteral("JRX Report"));
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Subject")), QStringLiteral("JRX Report PDF export"));

    // Every font embedded, as a subset, with a Unicode map (so text extracts).
    const QStringList fonts = test::pdfFonts(pdf);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts)
        EXPECT_TRUE(font.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b")))) << font.toStdString();

    const QStringList pages = test::pdfText(pdf).split(u'\f');
    ASSERT_GE(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("บริษัท ตัวอย่าง จำกัด"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("จำนวนเงิน"))) << "column header repeated on page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("หน้า %1 / 3").arg(p + 1))) << pages[p].toStdString();
    }
    // Every row once, in order, across the pages.
    const QString all = pages.join(QString());
    qsizetype at = 0;
    for (int i = 1; i <= 70; ++i) {
        const qsizetype found = all.indexOf(QStringLiteral("สินค้าตัวอย่างชิ้นที่ %1 ").arg(i), at);
        ASSERT_GE(found, 0) << "row " << i;
        at = found;
    }
    EXPECT_TRUE(all.contains(QStringLiteral("72,485.00"))); // 70 × 1000 + (1 + … + 70)
    EXPECT_TRUE(pages[2].contains(QStringLiteral("(หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์)")));
}

TEST(ReportOutput, GlyphsKeepTheirOwnAdvancesInThePdf)
{
    // A reader places each glyph by the font's advance; ten glyphs in a row
    // take ten advances, not ten advances each rounded to a whole point.
    const QString pdf = test::preparePdf(QStringLiteral(R"(<report version="1">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <reportTitle height="20">
    <text x="0" y="0" width="180" height="8" size="9">1</text>
    <text x="0" y="10" width="180" height="8" size="9">1111111111</text>
  </reportTitle>
</report>)"),
                                         ReportContext());
    double one = 0, ten = 0;
    for (const test::PdfWord& word : test::pdfWords(pdf)) {
        if (word.text == QLatin1String("1"))
            one = word.xMax - word.xMin;
        else if (word.text == QLatin1String("1111111111"))
            ten = word.xMax - word.xMin;
    }
    ASSERT_GT(one, 0);
    EXPECT_NEAR(ten / one, 10.0, 0.02);
}

TEST(ReportOutput, ThaiWordsWithStackedMarksComeBackWhole)
{
    // A tone mark over an upper vowel, in the names of everyday products.
    const QString names = QStringLiteral("ก๋วยเตี๋ยวเส้นเล็ก ซีอิ๊วขาว บะหมี่กึ่งสำเร็จรูป");
    const QString pdf = test::preparePdf(QStringLiteral(R"(<report version="1">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <reportTitle height="10">
    <text x="0" y="0" width="180" height="8" size="9">%1</text>
  </reportTitle>
</report>)")
                                             .arg(names),
                                         ReportContext());
    // Read by where the glyphs stand, as a viewer's search and copy read it:
    // every letter and mark in its order. The reader may put a blank before a
    // mark that steps back over its vowel, so blanks are left out of the
    // comparison.
    const QString text = test::pdfReadingText(pdf);
    const auto letters = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_TRUE(letters(text).contains(letters(names))) << text.toStdString();
}

TEST(ReportOutput, AFillCoversTheLinesDrawnBeforeItAndNotThoseAfter)
{
    // Two black lines across a white box that comes between them.
    Page page{QSizeF(200, 100), {}};
    page.items.push_back(LineItem{QLineF(0, 30, 200, 30), 2, Qt::black});
    page.items.push_back(BoxItem{QRectF(50, 0, 100, 100), Qt::white, 0, {}});
    page.items.push_back(LineItem{QLineF(0, 70, 200, 70), 2, Qt::black});
    const QImage image = renderPage(page, 72);
    EXPECT_EQ(image.pixelColor(20, 30), QColor(Qt::black)); // first line, beside the box
    EXPECT_EQ(image.pixelColor(100, 30), QColor(Qt::white)); // first line, under the box
    EXPECT_EQ(image.pixelColor(100, 70), QColor(Qt::black)); // second line, over the box
}

TEST(ReportOutput, APictureOnEveryPageIsStoredOnce)
{
    QImage logo(40, 20, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::darkBlue);
    Document doc;
    for (int p = 0; p < 3; ++p)
        doc.pages.push_back({QSizeF(200, 100), {ImageItem{QRectF(10, 10, 40, 20), logo, true}}});
    const QString pdf = QDir(test::scratchDir(QStringLiteral("picture-once"))).filePath(QStringLiteral("logo.pdf"));
    exportPdf(doc, pdf);
    // pdfimages -list: one row per page's use of an image, its object number in column 11.
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(list.waitForFinished());
    QSet<QString> objects;
    int uses = 0;
    for (const QString& row : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n').mid(2)) {
        const QStringList cells = row.simplified().split(u' ');
        if (cells.size() > 11) {
            ++uses;
            objects.insert(cells.at(10));
        }
    }
    EXPECT_EQ(uses, 3);
    EXPECT_EQ(objects.size(), 1);
}

TEST(ReportOutput, JpegPagesAreA4At96DpiNamedByPage)
{
    Listing listing(70);
    const Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    const QString dir = test::scratchDir(QStringLiteral("jpeg"));
    const QStringList files = exportJpeg(doc, dir + QStringLiteral("/SO6401001.JPG"));
    EXPECT_EQ(files,
              QStringList({dir + QStringLiteral("/SO6401001.1.JPG"), dir + QStringLiteral("/SO6401001.2.JPG"),
                           dir + QStringLiteral("/SO6401001.3.JPG")}));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
    for (const QString& f : files) {
        QImageReader reader(f);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(794, 1123));
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 96);
        EXPECT_EQ(qRound(image.dotsPerMeterY() * 0.0254), 96);
        // The JFIF header itself: density unit 1 (dots per inch), 96 × 96.
        QFile raw(f);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray head = raw.read(20);
        EXPECT_EQ(head.mid(6, 5), QByteArray("JFIF\0", 5));
        EXPECT_EQ(head.mid(13, 5), QByteArray("\x01\x00\x60\x00\x60", 5));
        // Not blank: the letterhead darkens the top of the page.
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 55; y < 100; ++y)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100);
    }
}

// The drawn page as Qt's own JPEG writer encodes it at quality 90, decoded.
QImage asQtsWriterEncodesIt(const Page& page)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(renderPage(page, 96)))
        return {};
    return QImage::fromData(encoded, "jpeg").convertToFormat(QImage::Format_RGB32);
}

// The page images decode to what Qt's own JPEG writer makes of the drawn page
// at quality 90, pixel for pixel, page for page. Each page carries a box of
// its own colour and place, so a page written under another page's name, or
// with red and blue swapped, shows.
TEST(ReportOutput, JpegPagesDecodeAsQtsWriterEncodesTheDrawnPage)
{
    Listing listing(70);
    Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    ASSERT_EQ(doc.pages.size(), 3u);
    const QColor colours[] = {QColor(200, 30, 40), QColor(20, 160, 60), QColor(40, 60, 220)};
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        BoxItem box;
        box.box = QRectF(40 + 60.0 * double(i), 760, 50, 30);
        box.fill = colours[i];
        doc.pages[i].items.push_back(box);
    }
    const QString dir = test::scratchDir(QStringLiteral("jpeg-same"));
    const QStringList files = exportJpeg(doc, dir + QStringLiteral("/D.JPG"));
    ASSERT_EQ(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QImage written = QImage(files[i], "jpeg").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(written.isNull()) << files[i].toStdString();
        EXPECT_TRUE(written == asQtsWriterEncodesIt(doc.pages[size_t(i)])) << "page " << i + 1;
    }
}

// A page that cannot be written stops the export there, naming its file and
// the system's reason; the pages before it stay written, none after it is.
TEST(ReportOutput, AJpegPageThatCannotBeWrittenStopsTheExportThere)
{
    Listing listing(70);
    const Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    ASSERT_EQ(doc.pages.size(), 3u);
    const QString dir = test::scratchDir(QStringLiteral("jpeg-stop"));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("D.2.JPG"))); // a folder where page 2 should go
    try {
        exportJpeg(doc, dir + QStringLiteral("/D.JPG"));
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(dir + QStringLiteral("/D.2.JPG cannot be written: ")))
            << error.message().toStdString();
        EXPECT_GT(error.message().size(), (dir + QStringLiteral("/D.2.JPG cannot be written: ")).size());
    }
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/D.1.JPG")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/D.3.JPG")));
}

TEST(ReportOutput, PageFileNames)
{
    EXPECT_EQ(pageFileName(QStringLiteral("/a/D.JPG"), 2), QStringLiteral("/a/D.2.JPG"));
    EXPECT_EQ(pageFileName(QStringLiteral("/a.b/SO.64.jpg"), 10), QStringLiteral("/a.b/SO.64.10.jpg"));
    EXPECT_EQ(pageFileName(QStringLiteral("/a.b/page"), 1), QStringLiteral("/a.b/page.1"));
}

TEST(ReportOutput, EmptyTemplateGivesOneBlankPage)
{
    const Template missing = Template::load(test::scratchDir(QStringLiteral("none")) + QStringLiteral("/missing.xml"));
    EXPECT_TRUE(missing.isEmpty());
    const Document doc = prepare(missing, ReportContext());
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(doc.pages[0].items.empty());
    const QString pdf = test::scratchDir(QStringLiteral("empty")) + QStringLiteral("/empty.pdf");
    exportPdf(doc, pdf);
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
}

TEST(ReportOutput, FailedExportLeavesNoFile)
{
    const Document doc = prepare(Template(), ReportContext());
    const QString path = test::scratchDir(QStringLiteral("nofolder")) + QStringLiteral("/missing/sub/out.pdf");
    EXPECT_THROW(exportPdf(doc, path), Error);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ReportOutput, JpegExportWritesAtMostThePagesAsked)
{
    Listing listing(70);
    const Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    ASSERT_EQ(doc.pages.size(), 3u);
    const struct {
        int maxPages;
        int written;
    } cases[] = {{-1, 3}, {0, 0}, {2, 2}, {3, 3}, {100, 3}};
    for (const auto& c : cases) {
        const QString dir = test::scratchDir(QStringLiteral("jpeg-max"));
        const QStringList files = exportJpeg(doc, dir + QStringLiteral("/D.JPG"), c.maxPages);
        EXPECT_EQ(files.size(), c.written) << c.maxPages;
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), c.written) << c.maxPages;
    }
}

// Made ahead of other work, the page images touch no file until written, and
// are then each page as drawn, also past the pages drawn ahead; dropped
// unwritten, they leave nothing behind.
TEST(ReportOutput, JpegPagesDrawnAheadAreWrittenOnlyWhenAsked)
{
    Listing listing(150);
    const Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    ASSERT_GE(doc.pages.size(), 6u); // more than are drawn ahead
    const QString dir = test::scratchDir(QStringLiteral("jpeg-ahead"));
    {
        const JpegPages dropped(doc, dir + QStringLiteral("/D.JPG"));
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    JpegPages pages(doc, dir + QStringLiteral("/D.JPG"));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    const QStringList files = pages.write();
    ASSERT_EQ(files.size(), qsizetype(doc.pages.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i], dir + QStringLiteral("/D.%1.JPG").arg(i + 1));
        const QImage written = QImage(files[i], "jpeg").convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(written == asQtsWriterEncodesIt(doc.pages[size_t(i)])) << "page " << i + 1;
    }
}

// A small file system of its own that is full but for `roomLeft` bytes
// (whole 4 KB blocks); mounting one needs root. With room for part of a
// file, the write that fills the disk takes only some of the bytes and the
// next one fails.
class FullFolder {
public:
    explicit FullFolder(const QString& name, int roomLeft = 0) : m_path(test::scratchDir(name))
    {
        m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", m_path}) == 0;
        if (!m_mounted)
            return;
        int blocks = 0;
        for (;; ++blocks) {
            QFile filler(m_path + QStringLiteral("/filler.%1").arg(blocks));
            if (!filler.open(QIODevice::WriteOnly) || filler.write(QByteArray(4096, 'x')) != 4096 || !filler.flush())
                break;
        }
        for (int freed = 0; freed < roomLeft / 4096 && blocks > 0; ++freed)
            QFile::remove(m_path + QStringLiteral("/filler.%1").arg(--blocks));
    }
    ~FullFolder()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
};

// Page images are written on the workers: the reason is the system's there
// too, whether the disk was full before the file or filled up within it.
TEST(ReportOutput, AFullFolderIsReportedWithTheSystemsReason)
{
    const FullFolder full(QStringLiteral("full"));
    const FullFolder nearlyFull(QStringLiteral("nearly-full"), 8192);
    if (!full.mounted() || !nearlyFull.mounted())
        GTEST_SKIP() << "a file system of the test's own needs root to mount";
    Listing listing(70);
    const Document doc = prepare(test::templateFromText(QString::fromUtf8(kListing)), listing.context);
    const QString part = nearlyFull.path();
    const struct {
        const char* what;
        std::function<void()> write;
        QString file;
    } cases[] = {
        {"PDF", [&] { exportPdf(doc, full.path() + "/D.PDF"); }, full.path() + "/D.PDF"},
        {"JPEG", [&] { exportJpeg(doc, full.path() + "/D.JPG"); }, full.path() + "/D.1.JPG"},
        {"PDF filling the disk", [&] { exportPdf(doc, part + "/D.PDF"); }, part + "/D.PDF"},
        // One page, so that it is the one the disk has room for in part.
        {"JPEG filling the disk", [&] { exportJpeg(doc, part + "/D.JPG", 1); }, part + "/D.1.JPG"},
    };
    for (const auto& c : cases) {
        try {
            c.write();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.file + " cannot be written: No space left on device")
                << c.what << ": " << error.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(c.file)) << c.what;
    }
}

} // namespace
