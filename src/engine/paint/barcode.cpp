#include "engine/paint/barcode.h"

#include "services/base/error.h"

#include <algorithm>
#include <memory>
#include <zint.h>

namespace jrx::report {
namespace {

int zintSymbology(ReportObject::Symbology s)
{
    switch (s) {
    case ReportObject::Symbology::Code128:
        return BARCODE_CODE128;
    case ReportObject::Symbology::Ean13:
        return BARCODE_EANX;
    case ReportObject::Symbology::QrCode:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

} // namespace

BarcodeSymbol encodeBarcode(ReportObject::Symbology symbology, const QString& data, QChar qrErrorCorrection)
{
    if (data.isEmpty())
        throw Error(QStringLiteral("a barcode needs something to hold, and its value is empty"));
    if (symbology == ReportObject::Symbology::Ean13 &&
        (data.size() < 12 || data.size() > 13 ||
         !std::all_of(data.begin(), data.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })))
        throw Error(QStringLiteral("an EAN-13 holds 12 digits (and its check digit), not \"%1\"").arg(data));
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw Error(QStringLiteral("no memory for a barcode"));
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // a text object under the bars shows the digits, in the template's font
    if (symbology == ReportObject::Symbology::QrCode)
        symbol->option_1 = int(QStringView(u"LMQH").indexOf(qrErrorCorrection)) + 1;
    const QByteArray utf8 = data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    if (status >= ZINT_ERROR)
        throw Error(QStringLiteral("\"%1\" cannot be encoded: %2").arg(data, QString::fromUtf8(symbol->errtxt)));

    // The library draws modules two units wide and may leave quiet zones
    // around them; the bars' own extent and the module count give the grid.
    const zint_vector_rect* first = symbol->vector ? symbol->vector->rectangles : nullptr;
    if (!first || symbol->width <= 0)
        throw Error(QStringLiteral("\"%1\" gave an empty barcode").arg(data));
    QRectF extent(first->x, first->y, first->width, first->height);
    for (const zint_vector_rect* r = first; r; r = r->next)
        extent |= QRectF(r->x, r->y, r->width, r->height);
    const double unit = extent.width() / symbol->width;
    BarcodeSymbol out;
    out.columns = symbol->width;
    out.rows = extent.height() / unit;
    out.twoDimensional = symbology == ReportObject::Symbology::QrCode;
    for (const zint_vector_rect* r = first; r; r = r->next)
        out.bars.emplace_back((r->x - extent.x()) / unit, (r->y - extent.y()) / unit, r->width / unit,
                              r->height / unit);
    return out;
}

} // namespace jrx::report
