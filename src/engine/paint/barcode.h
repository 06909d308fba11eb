#pragma once

#include "engine/template/template.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace jrx::report {

// A barcode or QR code as dark areas on a grid of modules (the narrowest bar
// of a linear code, one square of a QR code). Bars are in module units from
// the symbol's top-left corner, so every output can scale them to its box.
struct BarcodeSymbol {
    int columns = 0; // modules across
    double rows = 0; // modules down: a QR code's rows; a linear code's bar height in modules
    bool twoDimensional = false; // modules are square and the symbol keeps its shape
    std::vector<QRectF> bars;
};

// Encodes data (UTF-8 for QR codes). qrErrorCorrection is one of L, M, Q, H.
// Raises jrx::Error with the reason when the data cannot be encoded: letters
// in an EAN-13, a wrong check digit, characters Code 128 cannot hold.
BarcodeSymbol encodeBarcode(ReportObject::Symbology symbology, const QString& data, QChar qrErrorCorrection);

} // namespace jrx::report
