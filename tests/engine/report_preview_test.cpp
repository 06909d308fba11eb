// The preview window as a user meets it: its toolbar for the two button sets
// the print dialog uses, page navigation, zoom and find with marked hits.
#include "report_readers.h"

#include "engine/preview/preview_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

using namespace jrx;
using namespace jrx::report;

namespace {

Document threePages()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 30; ++i)
        rows.append(QVariantList{i % 10 == 0 ? QStringLiteral("กาแฟสด %1").arg(i) : QStringLiteral("น้ำดื่ม %1").arg(i)});
    TableDataset data({QStringLiteral("name")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Items"), &data);
    const QString xml = QStringLiteral(R"(<report version="1" title="ตัวอย่าง">
  <page width="100" height="100"/>
  <masterData name="Item" dataset="Items" height="8"><text width="80" height="8">[&lt;Items."name"&gt;]</text></masterData>
</report>)");
    return prepare(test::templateFromText(xml), context);
}

QStringList buttonsOf(const PreviewWindow& w)
{
    QStringList names;
    for (QAction* a : w.toolBar()->actions())
        if (!a->objectName().isEmpty())
            names << a->objectName();
    return names;
}

TEST(ReportPreview, ToolbarShowsExactlyTheButtonsGiven)
{
    const Document doc = threePages();
    PreviewWindow full(doc,
                       PreviewWindow::Print | PreviewWindow::Zoom | PreviewWindow::Find | PreviewWindow::PageSetup);
    EXPECT_EQ(buttonsOf(full), QStringList({"print", "zoomIn", "zoomOut", "find", "pageSetup"}));
    PreviewWindow small(doc, PreviewWindow::Zoom | PreviewWindow::Find);
    EXPECT_EQ(buttonsOf(small), QStringList({"zoomIn", "zoomOut", "find"}));
    EXPECT_TRUE(small.findChild<QLineEdit*>(QStringLiteral("findText")));
    EXPECT_FALSE(small.findChild<QLabel*>(QStringLiteral("pageNumber")));

    PreviewWindow all(doc, PreviewWindow::AllButtons);
    EXPECT_EQ(buttonsOf(all),
              QStringList({"print", "exportPdf", "exportJpeg", "zoomIn", "zoomOut", "find", "pageSetup", "firstPage",
                           "previousPage", "nextPage", "lastPage"}));
    QSignalSpy setup(&all, &PreviewWindow::pageSetupRequested);
    all.findChild<QAction*>(QStringLiteral("pageSetup"))->trigger();
    EXPECT_EQ(setup.count(), 1);
}

TEST(ReportPreview, NavigatesZoomsAndFindsWithMarkedHits)
{
    PreviewWindow w(threePages(), PreviewWindow::AllButtons);
    w.show();
    ASSERT_EQ(w.pageCount(), 3);
    auto* page = w.findChild<QLabel*>(QStringLiteral("pageNumber"));
    EXPECT_EQ(page->text().trimmed(), QStringLiteral("1 / 3"));
    w.findChild<QAction*>(QStringLiteral("nextPage"))->trigger();
    w.findChild<QAction*>(QStringLiteral("nextPage"))->trigger();
    w.findChild<QAction*>(QStringLiteral("nextPage"))->trigger();
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(page->text().trimmed(), QStringLiteral("3 / 3"));
    w.findChild<QAction*>(QStringLiteral("firstPage"))->trigger();
    EXPECT_EQ(w.currentPage(), 0);

    const double before = w.zoom();
    w.findChild<QAction*>(QStringLiteral("zoomIn"))->trigger();
    EXPECT_GT(w.zoom(), before);

    // Entered in the find box (QTest types ASCII only), then Enter: the
    // first page holding a hit, hits marked.
    auto* edit = w.findChild<QLineEdit*>(QStringLiteral("findText"));
    edit->setText(QStringLiteral("กาแฟ"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w.currentPage(), 0); // กาแฟสด 10 is on the first page
    EXPECT_EQ(w.highlightsOnPage(), 1);
    EXPECT_EQ(w.find(QStringLiteral("กาแฟสด 30")), 1);
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(w.highlightsOnPage(), 1);
    EXPECT_EQ(w.find(QStringLiteral("ไม่มีคำนี้")), 0);
    EXPECT_EQ(w.highlightsOnPage(), 0);
}

} // namespace
