#include "engine/text/text_layout.h"

#include "engine/template/template_fonts.h"
#include "engine/text/text_font_map.h"
#include "engine/text/text_layout_cache.h"
#include "engine/text/text_markup_cut.h"
#include "engine/text/text_shaping_ahead.h"
#include "services/base/error.h"
#include "services/base/task_group.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <pango/pangocairo.h>

namespace jrx::report {

// Every member is guarded by `lock`, which each call of TextLayouts holds
// throughout (and which the shaping ahead's owner is whoever holds it); a
// layout is then used under its own map's lock as well.
struct TextLayouts::Private {
    std::mutex lock;
    // The first serves every face not found in advance; made on first need.
    std::vector<std::unique_ptr<FontMap>> maps;
    QHash<FaceKey, size_t> mapOfFace;
    ShapingAhead ahead{std::min<size_t>(4, workerThreadBudget() - 1)};
    LayoutCache cache; // after the maps its layouts were made with, so it goes first
    bool inUse = false; // a text was laid out: faces are found where first needed from now on
    std::atomic<bool> prepared = false; // shared() has waited for the preparation

    void makeFirstMap()
    {
        if (maps.empty())
            maps.push_back(std::make_unique<FontMap>());
    }

    // Takes in faces found apart: the maps that serve faces not served yet;
    // texts in the repeated fonts are shaped ahead from now on.
    void take(FoundFaces&& found, const std::vector<FontSpec>& repeated)
    {
        makeFirstMap();
        for (size_t m = 0; m < found.maps.size(); ++m) {
            bool serves = false;
            for (const FaceKey& f : found.facesOf[m])
                if (!mapOfFace.contains(f)) {
                    mapOfFace.insert(f, maps.size());
                    serves = true;
                }
            if (serves)
                maps.push_back(std::move(found.maps[m]));
        }
        ahead.start(repeated);
    }

    void shapeAhead(const TextItem& item)
    {
        if (!ahead.shapesFace(FaceKey(item.font)) || item.text.size() > kMaxLength)
            return;
        const LayoutKey key(item);
        if (!cache.contains(key) && !ahead.asked(key))
            ahead.ask(key, item);
    }

    ShapedText layout(const TextItem& item)
    {
        if (item.text.size() > kMaxLength)
            throw Error(QStringLiteral("A text of %1 characters (\"%2...\") is longer than a report lays out "
                                       "(at most %3); shorten it or split it over several objects.")
                            .arg(item.text.size())
                            .arg(item.text.left(40))
                            .arg(kMaxLength));
        inUse = true;
        const LayoutKey key(item);
        if (const ShapedText cached = cache.find(key); cached.layout)
            return cached;
        ShapedText shaped = ahead.take(key);
        if (!shaped.layout) {
            makeFirstMap();
            shaped = shapeIn(*maps[mapOfFace.value(FaceKey(item.font), 0)], item, false);
        }
        if (cache.full(key.text.size(), ahead.askedCount())) {
            cache.clear();
            ahead.forget();
        }
        cache.insert(key, shaped);
        return shaped;
    }
};

// Made before the preparation's group, so that it goes after it.
TextLayouts& TextLayouts::instance()
{
    static TextLayouts layouts;
    return layouts;
}

// The work prepareInBackground() starts; shared() waits for it.
TaskGroup& TextLayouts::preparation()
{
    instance();
    static TaskGroup group;
    return group;
}

// With the instance's lock, then the layout's map's lock held: f(shaped).
template <class F>
auto TextLayouts::withLayout(const TextItem& item, F f)
{
    const std::lock_guard lock(d->lock);
    const ShapedText shaped = d->layout(item);
    const std::lock_guard use(shaped.map->lock());
    return f(shaped);
}

// With the instance's lock held: f(shaped), for its measures alone.
template <class F>
auto TextLayouts::withMeasures(const TextItem& item, F f)
{
    const std::lock_guard lock(d->lock);
    return f(d->layout(item));
}

namespace {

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

Placement placementOf(const PangoRectangle& logical, const TextItem& item)
{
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

void TextLayouts::prepareInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // Beside fontconfig's reading of its configuration, which the first
        // font map waits for.
        preparation().run(loadThaiWordBreaks);
        preparation().run([] {
            Private& d = *instance().d;
            const std::lock_guard lock(d.lock);
            d.makeFirstMap();
        });
    });
}

void TextLayouts::prepareInBackground(const Template& t)
{
    prepareInBackground();
    {
        Private& d = *instance().d;
        const std::lock_guard lock(d.lock);
        if (d.inUse)
            return;
    }
    preparation().run([fonts = fontsOf(t)] {
        FoundFaces found = findFacesSideBySide(fonts.all); // while the instance may be in use
        Private& d = *instance().d;
        const std::lock_guard lock(d.lock);
        d.take(std::move(found), fonts.repeated);
    });
}

void TextLayouts::finishPreparation()
{
    preparation().cancel();
}

TextLayouts& TextLayouts::shared()
{
    TextLayouts& layouts = instance();
    if (!layouts.d->prepared.load(std::memory_order_acquire)) {
        preparation().wait();
        layouts.d->prepared.store(true, std::memory_order_release);
    }
    return layouts;
}

TextLayouts::TextLayouts() : d(new Private)
{
}

TextLayouts::~TextLayouts()
{
    delete d;
}

void TextLayouts::startDocument()
{
    const std::lock_guard lock(d->lock);
    d->cache.startDocument();
}

void TextLayouts::shapeAhead(const TextItem& item)
{
    const std::lock_guard lock(d->lock);
    d->shapeAhead(item);
}

double TextLayouts::height(const TextItem& item)
{
    return withMeasures(item, [](const ShapedText& shaped) { return double(shaped.logical.height) / PANGO_SCALE; });
}

bool TextLayouts::fits(const TextItem& item)
{
    // What is drawn, not the line spacing around it: a line a little taller
    // than its box loses nothing when its letters stay inside.
    return withMeasures(item, [&item](const ShapedText& shaped) {
        const Placement p = placementOf(shaped.logical, item);
        if (!p.outside(item.box))
            return true; // not even clipped
        PangoRectangle ink;
        if (shaped.ink) {
            ink = *shaped.ink;
        } else {
            const std::lock_guard use(shaped.map->lock());
            pango_layout_get_extents(shaped.layout, &ink, nullptr);
        }
        const Placement drawn{p.x + double(ink.x) / PANGO_SCALE, p.y + double(ink.y) / PANGO_SCALE,
                              double(ink.width) / PANGO_SCALE, double(ink.height) / PANGO_SCALE};
        return !drawn.outside(item.box);
    });
}

// An empty text shows nothing, and laying it out would cost as much as a
// word: its font's metrics, worked out for each face the first time.
void TextLayouts::draw(cairo_t* cr, const TextItem& item)
{
    if (item.text.isEmpty())
        return;
    withLayout(item, [cr, &item](const ShapedText& shaped) {
        const Placement p = placementOf(shaped.logical, item);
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
        pango_cairo_show_layout(cr, shaped.layout);
        cairo_restore(cr);
    });
}

void TextLayouts::render(PangoRenderer* renderer, const TextItem& item)
{
    withLayout(item, [renderer, &item](const ShapedText& shaped) {
        const Placement p = placementOf(shaped.logical, item);
        pango_renderer_draw_layout(renderer, shaped.layout, int(std::lround(p.x * PANGO_SCALE)),
                                   int(std::lround(p.y * PANGO_SCALE)));
    });
}

std::vector<TextLayouts::Line> TextLayouts::lines(const TextItem& item)
{
    {
        const std::lock_guard lock(d->lock);
        const ShapedText shaped = d->layout(item);
        if (shaped.lines)
            return *shaped.lines;
    }
    return withLayout(item, [](const ShapedText& shaped) { return linesOf(shaped.layout); });
}

std::pair<QString, QString> TextLayouts::cutBeforeLine(const TextItem& item, int line)
{
    const int at = lines(item).at(size_t(line)).start;
    return item.markup ? cutMarkup(item.text, at) : cutPlainText(item.text, at);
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
