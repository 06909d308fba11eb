// The PDF writer's fonts, subset side by side on the workers: a face that
// cannot be subset fails the fonts with its name, and the other faces'
// subsets, still running then, end before what they read goes (run under
// the sanitizers, a subset left running reads freed memory).
#include "engine/pdf/pdf_file.h"
#include "engine/pdf/pdf_fonts.h"
#include "services/base/error.h"
#include "services/base/task_group.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>
#include <hb.h>
#include <memory>
#include <vector>

using namespace jrx;
using namespace jrx::report;

namespace {

struct FaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;

Face faceFromFile(const char* path)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    if (!blob)
        return nullptr;
    Face face(hb_face_create(blob, 0));
    hb_blob_destroy(blob);
    return face;
}

// The face's file with every byte after its table directory cleared: it
// loads, and no subset can be made of it.
Face brokenFace(const char* path)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    if (!blob)
        return nullptr;
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    auto* bytes = new QByteArray(data, qsizetype(length));
    hb_blob_destroy(blob);
    constexpr qsizetype kDirectory = 12 + 16 * 20;
    if (bytes->size() > kDirectory)
        std::fill(bytes->begin() + kDirectory, bytes->end(), '\0');
    hb_blob_t* broken = hb_blob_create(bytes->constData(), unsigned(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                                       [](void* b) { delete static_cast<QByteArray*>(b); });
    Face face(hb_face_create(broken, 0));
    hb_blob_destroy(broken);
    return face;
}

// A few glyphs of the face shown.
void showGlyphs(PdfFonts& fonts, int font)
{
    for (unsigned glyph = 1; glyph < 64; ++glyph) {
        int width = 0;
        fonts.use(font, &glyph, 1, U"x", &width);
    }
}

TEST(ReportFontSubsets, AFaceThatCannotBeSubsetFailsTheFontsAndTheOthersEndFirst)
{
    // A Thai face, whose file makes the broken one, and faces of thousands
    // of glyphs, whose subsets take a while however few are shown.
    const char* files[] = {"/usr/share/fonts/truetype/tlwg/Loma.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSerifTangut-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSansCuneiform-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"};
    const Face broken = brokenFace(files[0]);
    ASSERT_TRUE(broken) << files[0];
    std::vector<Face> faces;
    for (const char* file : files) {
        faces.push_back(faceFromFile(file));
        ASSERT_TRUE(faces.back()) << file;
    }
    // Each face embedded as several fonts, so that there are more of them
    // than workers.
    const size_t copies = 2 * jrx::workerThreadBudget() / faces.size() + 1;
    const auto showAll = [&](PdfFonts& fonts) {
        for (size_t copy = 0; copy < copies; ++copy)
            for (size_t i = 0; i < faces.size(); ++i)
                showGlyphs(fonts, fonts.fontOf(faces[i].get(), QByteArray(files[i]) + '#' + QByteArray::number(copy)));
    };
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        PdfFile file(out);
        PdfFonts fonts(file);
        // The broken face first: its failure comes back while the others
        // are still being subset or wait for a worker.
        showGlyphs(fonts, fonts.fontOf(broken.get(), "broken"));
        showAll(fonts);
        try {
            fonts.writeAll();
            ADD_FAILURE() << "a face that cannot be subset was embedded";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("the font "))) << error.message().toStdString();
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(" cannot be embedded")))
                << error.message().toStdString();
        }
    }
    // The same faces alone are embedded, every one: the workers go on, after
    // taking what was left of the failed fonts, had any of it been left.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        PdfFile file(out);
        PdfFonts fonts(file);
        showAll(fonts);
        fonts.writeAll();
        const int catalog = file.reserve();
        file.write(catalog, "<< /Type /Catalog >>");
        const int info = file.reserve();
        file.write(info, "<< >>");
        file.finish(catalog, info);
        ASSERT_TRUE(file.ok());
    }
    EXPECT_EQ(out.data().count("/Type /FontDescriptor"), qsizetype(copies * faces.size()));
}

} // namespace
