#include "platform/report/text_layout.h"

#include "platform/base/error.h"
#include "platform/base/in_background.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <pango/pangocairo.h>
#include <system_error>
#include <thread>

namespace jrx::report {
namespace {

// The cache is cleared when it holds this many layouts (about a kilobyte
// each): enough for every distinct text of an order of a few thousand lines,
// so that what preparation measured is drawn to the PDF and to every JPEG
// page without being shaped again.
constexpr int kMaxCachedLayouts = 32768;

// Everything that changes how a text is shaped and broken (alignment only
// matters to Pango when it wraps; draw() places a single line itself).
struct LayoutKey {
    QString family;
    QString text;
    double size;
    double width; // -1 when the text does not wrap
    int flags;
    // Worked out once: a text is looked up several times on its way (asked
    // to be shaped ahead, measured, taken into the cache, drawn).
    size_t hash;

    explicit LayoutKey(const TextItem& item)
        : family(item.font.family),
          text(item.text),
          size(item.font.size),
          width(item.wordWrap ? item.box.width() : -1.0),
          flags(int(item.font.bold) | int(item.font.italic) << 1 | int(item.font.underline) << 2 |
                int(item.markup) << 3 | int(item.wordWrap) << 4 | int(item.wordWrap ? item.hAlign : HAlign::Left) << 5),
          hash(qHashMulti(0, family, text, size, width, flags))
    {
    }
    bool operator==(const LayoutKey&) const = default;
};

size_t qHash(const LayoutKey& k, size_t seed = 0)
{
    return k.hash ^ seed;
}

// A Thai tone mark over an upper vowel is moved a fraction of a point off
// its pen position. Text readers (pdftotext, a viewer's search and copy) take
// such a glyph for the start of another line and tear the word apart there,
// so marks (the glyphs that do not advance) are placed on whole points, where
// they still sit visibly right; the letters keep their exact advances.
// The lines are walked read-only: an iterator's runs count as handed out for
// changing, which keeps Pango from caching each line's extents, asked for
// again whenever the text is measured or drawn. The offsets are set here,
// before anything measures the layout, so what Pango caches includes them.
void placeMarksOnWholePoints(PangoLayout* layout)
{
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next) {
            PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(r->data)->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                PangoGlyphGeometry& g = glyphs->glyphs[i].geometry;
                if (g.width == 0) {
                    g.x_offset = PANGO_UNITS_ROUND(g.x_offset);
                    g.y_offset = PANGO_UNITS_ROUND(g.y_offset);
                }
            }
        }
    }
}

// Which face a text is shaped in, and so which font map serves it.
struct FaceKey {
    QString family;
    double size;
    bool bold, italic;

    explicit FaceKey(const FontSpec& f) : family(f.family), size(f.size), bold(f.bold), italic(f.italic) { }
    bool operator==(const FaceKey&) const = default;
};

size_t qHash(const FaceKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic);
}

// A font map and the context texts are laid out in. Each font map answers
// fontconfig's questions (the face and its fallbacks for a family, size,
// weight and language) on a thread of its own, one after the other, a few
// milliseconds each; the faces of a template are found in several maps at
// once so that this waiting does not add up. Every map reads the same
// configuration and finds the same faces, so a text comes out the same
// whichever map shapes it.
struct FontMap {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    static FontMap make()
    {
        FontMap m;
        m.map = pango_cairo_font_map_new();
        m.context = pango_font_map_create_context(m.map);
        // Points are the device unit everywhere: 72 dots per inch, and metrics
        // without hinting, so a line breaks at the same place on every surface.
        pango_cairo_context_set_resolution(m.context, 72);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m.context, options);
        cairo_font_options_destroy(options);
        // A point is a whole device unit here, so rounded glyph positions would
        // space letters up to half a point off their advances (and a PDF would
        // carry a correction between every two glyphs).
        pango_context_set_round_glyph_positions(m.context, FALSE);
        return m;
    }
    void release()
    {
        g_object_unref(context);
        g_object_unref(map);
    }
};

// At most this many font maps find a template's faces at once. fontconfig's
// sorts hold one another up, and a program's other fontconfig user too (Qt's
// font database while a first dialog is built): a dozen side by side each
// took three to four times what one takes alone, so more maps end no sooner
// and slow the rest of the program down.
constexpr size_t kMaxFontMapsAtOnce = 3;

// Texts handed to the threads that shape ahead at once.
constexpr size_t kAheadBatch = 32;

PangoLayout* newLayout(PangoContext* context, const TextItem& item)
{
    PangoLayout* l = pango_layout_new(context);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, item.font.family.toUtf8().constData());
    pango_font_description_set_absolute_size(desc, item.font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, item.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, item.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(l, desc);
    pango_font_description_free(desc);
    if (item.wordWrap) {
        pango_layout_set_width(l, int(item.box.width() * PANGO_SCALE));
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(l,
                                   item.hAlign == HAlign::Center      ? PANGO_ALIGN_CENTER
                                       : item.hAlign == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
        pango_layout_set_justify(l, item.hAlign == HAlign::Justify);
    }
    // Markup carries its own underline (the object's is written into it).
    const QByteArray utf8 = item.text.toUtf8();
    if (item.markup) {
        pango_layout_set_markup(l, utf8.constData(), int(utf8.size()));
    } else {
        pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
        if (item.font.underline) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            pango_layout_set_attributes(l, attrs);
            pango_attr_list_unref(attrs);
        }
    }
    placeMarksOnWholePoints(l);
    return l;
}

// Lays out a sample in a font: Thai (with marks above and below), Latin
// letters and digits, so that the faces of both scripts are found.
void shapeSample(PangoContext* context, const FontSpec& font)
{
    TextItem sample;
    sample.text = QStringLiteral("ตัวอย่าง Sample 0123");
    sample.wordWrap = false;
    sample.font = font;
    PangoLayout* l = newLayout(context, sample);
    pango_layout_get_extents(l, nullptr, nullptr);
    g_object_unref(l);
}

// As many as the cores allow beside the one preparing, up to four: the
// rows' texts are shaped about four times faster than they are worked out.
size_t threadsAhead()
{
    return std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()) - 1);
}

// Faces found in font maps of their own, for an instance to take in, and
// the faces its threads that shape ahead are to find in theirs.
struct FoundFaces {
    std::vector<FontMap> maps;
    std::vector<std::vector<FaceKey>> facesOf; // of each map
    std::vector<FontSpec> repeated;
};

// Finds the faces of `fonts` in new font maps side by side; waits until all
// are found. Needs no instance, so that it may run beside the one being made.
FoundFaces findFaces(const std::vector<FontSpec>& fonts, const std::vector<FontSpec>& repeated)
{
    FoundFaces found;
    const size_t count = std::min(fonts.size(), kMaxFontMapsAtOnce);
    found.maps.resize(count);
    found.facesOf.resize(count);
    found.repeated = repeated;
    std::vector<std::function<void()>> work;
    for (size_t group = 0; group < count; ++group)
        work.push_back([&, group] {
            found.maps[group] = FontMap::make();
            for (size_t i = group; i < fonts.size(); i += count) {
                shapeSample(found.maps[group].context, fonts[i]);
                found.facesOf[group].push_back(FaceKey(fonts[i]));
            }
        });
    std::vector<std::thread> threads;
    for (const std::function<void()>& w : work) {
        try {
            threads.emplace_back(w);
        } catch (const std::system_error&) {
            w(); // no thread to spare: found here, one after the other
        }
    }
    for (std::thread& t : threads)
        t.join();
    return found;
}

} // namespace

struct TextLayouts::Private {
    std::vector<FontMap> maps; // the first serves every face not found in advance
    QHash<FaceKey, size_t> mapOfFace;
    QHash<LayoutKey, PangoLayout*> cache;

    // Texts shaped ahead, on threads that each own one font map of their
    // own (a font map serves one thread at a time). Each thread first finds
    // in its map the faces of the texts data bands repeat on every row; a
    // text no thread has started on when it is needed is shaped where it is
    // needed, so that nothing waits for those faces.
    struct Job {
        TextItem item;
        PangoLayout* layout = nullptr; // set by the thread that shaped it
        bool started = false; // by a thread that shapes ahead
        bool takenBack = false; // to be shaped where it is needed
        bool done = false;
    };
    std::vector<FontSpec> aheadFonts;
    QSet<FaceKey> aheadFaces;
    std::vector<FontMap> aheadMaps; // one for each thread, made by it
    std::vector<std::thread> aheadThreads;
    QHash<LayoutKey, std::shared_ptr<Job>> aheadJobs; // asked for and not yet taken into the cache
    std::mutex mutex; // guards what follows, and every Job
    std::condition_variable wake, shaped;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::shared_ptr<Job>> batch; // asked for, not yet handed over (this thread's own)
    bool stopping = false;

    Private() { maps.push_back(FontMap::make()); }
    ~Private()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : aheadThreads)
            t.join();
        for (const std::shared_ptr<Job>& job : std::as_const(aheadJobs))
            if (job->layout)
                g_object_unref(job->layout);
        clear();
        for (FontMap& m : aheadMaps)
            if (m.map)
                m.release();
        for (FontMap& m : maps)
            m.release();
    }

    void clear()
    {
        for (PangoLayout* l : std::as_const(cache))
            g_object_unref(l);
        cache.clear();
    }

    // Takes in faces found apart: the maps that serve faces not served yet;
    // and, unless there are some, starts the threads that shape ahead.
    void take(FoundFaces&& found)
    {
        for (size_t m = 0; m < found.maps.size(); ++m) {
            bool serves = false;
            for (const FaceKey& f : found.facesOf[m])
                if (!mapOfFace.contains(f)) {
                    mapOfFace.insert(f, maps.size());
                    serves = true;
                }
            if (serves)
                maps.push_back(found.maps[m]);
            else
                found.maps[m].release();
        }
        if (aheadThreads.empty() && !found.repeated.empty())
            startThreadsAhead(std::move(found.repeated));
    }

    void shapeAhead(const TextItem& item)
    {
        if (!aheadFaces.contains(FaceKey(item.font)) || item.text.size() > kMaxLength)
            return;
        const LayoutKey key(item);
        if (cache.contains(key) || aheadJobs.contains(key))
            return;
        auto job = std::make_shared<Job>();
        job->item = item;
        aheadJobs.insert(key, job);
        batch.push_back(std::move(job));
        if (batch.size() >= kAheadBatch)
            handOver();
    }

    // Waking a thread for every text would cost the preparing thread about
    // as much as shaping it: texts are handed over a few dozen at a time.
    void handOver()
    {
        if (batch.empty())
            return;
        {
            std::lock_guard lock(mutex);
            queue.insert(queue.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        }
        batch.clear();
        wake.notify_all();
    }

    // None on a single core (or when no thread can be started): texts are
    // then shaped where they are laid out.
    void startThreadsAhead(std::vector<FontSpec> fonts)
    {
        aheadFonts = std::move(fonts);
        aheadMaps.resize(threadsAhead());
        try {
            for (FontMap& m : aheadMaps)
                aheadThreads.emplace_back([this, &m] { shapeQueued(m); });
        } catch (const std::system_error&) {
        }
        if (!aheadThreads.empty())
            for (const FontSpec& f : aheadFonts)
                aheadFaces.insert(FaceKey(f));
    }

    // A thread shaping ahead: finds its faces, then takes the texts in the
    // order asked, until the instance goes (what is still queued then is
    // dropped).
    void shapeQueued(FontMap& own)
    {
        own = FontMap::make();
        for (const FontSpec& f : aheadFonts)
            shapeSample(own.context, f);
        PangoContext* context = own.context;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping)
                    return;
                job = std::move(queue.front());
                queue.pop_front();
                if (job->takenBack)
                    continue;
                job->started = true;
            }
            PangoLayout* l = newLayout(context, job->item);
            // Measured here, once: what the preparing thread asks later
            // reads these measures and shapes nothing on this map.
            PangoRectangle ink, logical;
            pango_layout_get_extents(l, &ink, &logical);
            {
                std::lock_guard lock(mutex);
                job->layout = l;
                job->done = true;
            }
            shaped.notify_all();
        }
    }

    // The layout shaped ahead for key, waited for if a thread is at it; null
    // when none was asked or no thread has started on it.
    PangoLayout* takeShapedAhead(const LayoutKey& key)
    {
        const std::shared_ptr<Job> job = aheadJobs.take(key);
        if (!job)
            return nullptr;
        handOver();
        std::unique_lock lock(mutex);
        if (!job->started) {
            job->takenBack = true;
            return nullptr;
        }
        shaped.wait(lock, [&] { return job->done; });
        return job->layout;
    }

    PangoLayout* layout(const TextItem& item)
    {
        if (item.text.size() > kMaxLength)
            throw Error(QStringLiteral("A text of %1 characters (\"%2...\") is longer than a report lays out "
                                       "(at most %3); shorten it or split it over several objects.")
                            .arg(item.text.size())
                            .arg(item.text.left(40))
                            .arg(kMaxLength));
        const LayoutKey key(item);
        if (PangoLayout* cached = cache.value(key))
            return cached;
        if (cache.size() >= kMaxCachedLayouts)
            clear();
        PangoLayout* l = takeShapedAhead(key);
        if (!l)
            l = newLayout(maps[mapOfFace.value(FaceKey(item.font), 0)].context, item);
        cache.insert(key, l);
        return l;
    }
};

namespace {

std::once_flag made;
// Handed from the thread that prepared it to the one thread that uses it. A
// later preparation takes it from the earlier one and hands it on in turn.
std::shared_future<std::shared_ptr<TextLayouts>> instance;
bool inUse = false; // shared() has handed the instance out

// The fonts of a band's texts; with `onlyShapedAhead`, of those whose
// measures nothing waits for (see BandLayout), which are shaped ahead.
void addFonts(const Band& band, std::vector<FontSpec>& fonts, bool onlyShapedAhead = false)
{
    for (const ReportObject& o : band.objects) {
        if (o.kind != ReportObject::Kind::Text || (onlyShapedAhead && (o.stretch || o.shrink)))
            continue;
        FontSpec f = o.font;
        f.underline = false; // drawn by Pango, not a face of its own
        // A condition or markup may make the text bold.
        const bool mayBeBold = !o.conditions.bold.isEmpty() || o.markup;
        for (const bool bold : {f.bold, f.bold || mayBeBold}) {
            f.bold = bold;
            const auto same = [&](const FontSpec& g) { return FaceKey(g) == FaceKey(f); };
            if (std::none_of(fonts.begin(), fonts.end(), same))
                fonts.push_back(f);
        }
    }
}

void addFonts(const std::optional<Band>& band, std::vector<FontSpec>& fonts)
{
    if (band)
        addFonts(*band, fonts);
}

void addFonts(const DataBandDef& data, std::vector<FontSpec>& fonts)
{
    addFonts(data.band, fonts);
    addFonts(data.header, fonts);
    addFonts(data.footer, fonts);
    for (const GroupDef& g : data.groups) {
        addFonts(g.header, fonts);
        addFonts(g.footer, fonts);
    }
    for (const DataBandDef& detail : data.details)
        addFonts(detail, fonts);
}

// The fonts of the texts a data band and its details repeat on every row.
void addRepeatedFonts(const DataBandDef& data, std::vector<FontSpec>& fonts)
{
    addFonts(data.band, fonts, true);
    for (const DataBandDef& detail : data.details)
        addRepeatedFonts(detail, fonts);
}

// Thai is written without spaces between words: Pango finds where its lines
// may break with a dictionary, which it reads once per process (about 8 ms)
// under a lock that the breaking of every Thai text takes. Read here ahead,
// neither the faces being found nor the first texts laid out wait for it.
void loadThaiWordBreaks()
{
    static const char sample[] = "ตัวอย่าง";
    PangoLogAttr attrs[sizeof sample]; // one more than its characters at least
    pango_get_log_attrs(sample, int(sizeof sample) - 1, -1, pango_language_from_string("th"), attrs,
                        int(std::size(attrs)));
}

} // namespace

void TextLayouts::prepareInBackground()
{
    std::call_once(made, [] {
        const auto makeInstance = [] {
            // Beside fontconfig's reading of its configuration, which the
            // instance's first font map waits for.
            const std::future<void> dictionary = inBackground(loadThaiWordBreaks);
            std::shared_ptr<TextLayouts> layouts(new TextLayouts);
            dictionary.wait();
            return layouts;
        };
        instance = inBackground(makeInstance).share();
    });
}

void TextLayouts::prepareInBackground(const Template& t)
{
    prepareInBackground();
    if (inUse)
        return;
    const ReportModel& m = t.model();
    std::vector<FontSpec> fonts;
    for (const auto* band : {&m.reportTitle, &m.pageHeader, &m.pageFooter, &m.reportSummary})
        addFonts(*band, fonts);
    std::vector<FontSpec> repeated;
    for (const DataBandDef& data : m.dataBands) {
        addFonts(data, fonts);
        addRepeatedFonts(data, repeated);
    }
    const auto findTemplateFaces = [earlier = instance, fonts, repeated] {
        FoundFaces found = findFaces(fonts, repeated); // while the earlier preparation still runs
        std::shared_ptr<TextLayouts> layouts = earlier.get();
        layouts->d->take(std::move(found));
        return layouts;
    };
    instance = inBackground(findTemplateFaces).share();
}

void TextLayouts::finishPreparation()
{
    if (instance.valid() && instance.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
        instance.wait();
}

TextLayouts& TextLayouts::shared()
{
    std::call_once(made, [] {
        instance =
            std::async(std::launch::deferred, [] { return std::shared_ptr<TextLayouts>(new TextLayouts); }).share();
    });
    inUse = true;
    return *instance.get();
}

TextLayouts::TextLayouts() : d(new Private)
{
}

TextLayouts::~TextLayouts()
{
    delete d;
}

void TextLayouts::shapeAhead(const TextItem& item)
{
    d->shapeAhead(item);
}

double TextLayouts::height(const TextItem& item)
{
    PangoRectangle logical;
    pango_layout_get_extents(d->layout(item), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

namespace {

// Where draw() puts the layout's top-left corner, and the layout's size.
struct Placement {
    double x, y, width, height;
    // Beyond the box by more than the slack left for marks above and below
    // Thai letters.
    bool outside(const QRectF& box) const
    {
        return x < box.left() - 1 || y < box.top() - 1 || x + width > box.right() + 1 || y + height > box.bottom() + 1;
    }
};

Placement placementOf(PangoLayout* l, const TextItem& item)
{
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    Placement p{item.box.left(), item.box.top(), double(logical.width) / PANGO_SCALE,
                double(logical.height) / PANGO_SCALE};
    if (!item.wordWrap) {
        if (item.hAlign == HAlign::Center)
            p.x += (item.box.width() - p.width) / 2;
        else if (item.hAlign == HAlign::Right)
            p.x += item.box.width() - p.width;
    }
    if (item.vAlign == VAlign::Center)
        p.y += (item.box.height() - p.height) / 2;
    else if (item.vAlign == VAlign::Bottom)
        p.y += item.box.height() - p.height;
    return p;
}

} // namespace

bool TextLayouts::fits(const TextItem& item)
{
    // What is drawn, not the line spacing around it: a line a little taller
    // than its box loses nothing when its letters stay inside.
    PangoLayout* l = d->layout(item);
    const Placement p = placementOf(l, item);
    if (!p.outside(item.box))
        return true; // not even clipped
    PangoRectangle ink;
    pango_layout_get_extents(l, &ink, nullptr);
    const Placement drawn{p.x + double(ink.x) / PANGO_SCALE, p.y + double(ink.y) / PANGO_SCALE,
                          double(ink.width) / PANGO_SCALE, double(ink.height) / PANGO_SCALE};
    return !drawn.outside(item.box);
}

// An empty text shows nothing, and laying it out would cost as much as a
// word: its font's metrics, worked out for each face the first time.
void TextLayouts::draw(cairo_t* cr, const TextItem& item)
{
    if (item.text.isEmpty())
        return;
    PangoLayout* l = d->layout(item);
    const Placement p = placementOf(l, item);
    cairo_save(cr);
    // Text that overflows its box is cut at the box, with a little slack so
    // marks above and below Thai letters stay whole. Most texts fit, and
    // leaving out their clip keeps the PDF small.
    if (p.outside(item.box)) {
        cairo_rectangle(cr, item.box.left() - 1, item.box.top() - 1, item.box.width() + 2, item.box.height() + 2);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, item.color.redF(), item.color.greenF(), item.color.blueF(), item.color.alphaF());
    cairo_move_to(cr, p.x, p.y);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
}

void TextLayouts::render(PangoRenderer* renderer, const TextItem& item)
{
    PangoLayout* l = d->layout(item);
    const Placement p = placementOf(l, item);
    pango_renderer_draw_layout(renderer, l, int(std::lround(p.x * PANGO_SCALE)), int(std::lround(p.y * PANGO_SCALE)));
}

std::vector<TextLayouts::Line> TextLayouts::lines(const TextItem& item)
{
    PangoLayout* l = d->layout(item);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const char* text = pango_layout_get_text(l);
    std::vector<Line> out;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(it, nullptr, &line);
        const int startByte = pango_layout_iter_get_index(it);
        // Counted in code points of the plain text: cutBeforeLine() walks
        // markup by characters.
        out.push_back({double(line.y + line.height - logical.y) / PANGO_SCALE,
                       int(QString::fromUtf8(text, startByte).toUcs4().size())});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return out;
}

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// Index in text after `count` code points.
qsizetype afterCodePoints(const QString& text, int count)
{
    qsizetype i = 0;
    for (; i < text.size() && count > 0; --count)
        i += text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return i;
}

std::pair<QString, QString> cutPlain(const QString& text, int codePoints)
{
    const qsizetype at = afterCodePoints(text, codePoints);
    qsizetype headEnd = at;
    if (text.left(at).endsWith(QLatin1String("\r\n")))
        headEnd -= 2;
    else if (at > 0 && isLineBreak(text[at - 1]))
        --headEnd;
    return {text.left(headEnd), text.mid(at)};
}

// Walks Pango markup by the characters it shows (a tag shows none, an entity
// one), closing the elements still open at the cut and opening them again
// after it.
std::pair<QString, QString> cutMarkup(const QString& markup, int codePoints)
{
    QStringList open; // opening tags as written
    qsizetype i = 0;
    qsizetype lastShown = -1; // where the last character shown before the cut starts
    while (i < markup.size() && codePoints > 0) {
        if (markup[i] == u'<') {
            const qsizetype end = markup.indexOf(u'>', i);
            const QString tag = markup.mid(i, end - i + 1);
            if (tag.startsWith(QLatin1String("</")))
                open.removeLast();
            else if (!tag.endsWith(QLatin1String("/>")))
                open.append(tag);
            i = end + 1;
            continue;
        }
        lastShown = i;
        if (markup[i] == u'&')
            i = markup.indexOf(u';', i) + 1;
        else
            i += markup[i].isHighSurrogate() && i + 1 < markup.size() ? 2 : 1;
        --codePoints;
    }
    QString head = markup.left(lastShown >= 0 && isLineBreak(markup[lastShown]) ? lastShown : i);
    QString tail = markup.mid(i);
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        const qsizetype nameEnd = it->indexOf(QRegularExpression(QStringLiteral("[\\s>]")), 1);
        head += QStringLiteral("</") + it->mid(1, nameEnd - 1) + u'>';
    }
    return {head, open.join(QString()) + tail};
}

} // namespace

std::pair<QString, QString> TextLayouts::cutBeforeLine(const TextItem& item, int line)
{
    const int at = lines(item).at(size_t(line)).start;
    return item.markup ? cutMarkup(item.text, at) : cutPlain(item.text, at);
}

void TextLayouts::checkMarkup(const QString& markup)
{
    const QByteArray utf8 = markup.toUtf8();
    GError* error = nullptr;
    if (!pango_parse_markup(utf8.constData(), int(utf8.size()), 0, nullptr, nullptr, nullptr, &error)) {
        const QString reason = QString::fromUtf8(error ? error->message : "invalid markup");
        if (error)
            g_error_free(error);
        throw Error(QStringLiteral("markup cannot be read: %1").arg(reason));
    }
}

} // namespace jrx::report
