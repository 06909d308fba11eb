#include "engine/layout/prepare.h"

#include "engine/data/data_walk.h"
#include "engine/text/text_layout.h"

#include <iterator>

namespace jrx::report {

// Each copy is prepared afresh (its queries run again, its totals and page
// numbers start from nothing), so every copy is the whole document.
Document prepare(const Template& report, const ReportContext& context)
{
    const QStringList captions =
        report.model().copyCaptions.isEmpty() ? QStringList{QString()} : report.model().copyCaptions;
    TextLayouts::shared().startDocument();
    Document document;
    for (int i = 0; i < captions.size(); ++i) {
        Document copy = prepareCopy(report.model(), context, {i + 1, captions[i]});
        if (i == 0)
            document.title = copy.title;
        std::move(copy.pages.begin(), copy.pages.end(), std::back_inserter(document.pages));
    }
    return document;
}

} // namespace jrx::report
