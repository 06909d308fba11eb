#include "engine/template/template_fonts.h"

#include "engine/text/text_font_map.h"

#include <algorithm>

namespace jrx::report {
namespace {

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

} // namespace

TemplateFonts fontsOf(const Template& t)
{
    const ReportModel& m = t.model();
    TemplateFonts fonts;
    for (const auto* band : {&m.reportTitle, &m.pageHeader, &m.pageFooter, &m.reportSummary})
        addFonts(*band, fonts.all);
    for (const DataBandDef& data : m.dataBands) {
        addFonts(data, fonts.all);
        addRepeatedFonts(data, fonts.repeated);
    }
    return fonts;
}

} // namespace jrx::report
