#pragma once

#include "engine/template/template.h"

#include <vector>

namespace jrx::report {

// The fonts a template's texts are written in, each face once (underline is
// drawn, not a face; a text a condition or markup may make bold counts in
// bold too).
struct TemplateFonts {
    std::vector<FontSpec> all;
    // Of the texts data bands repeat on every row whose measures nothing
    // waits for (see BandLayout): those are shaped ahead.
    std::vector<FontSpec> repeated;
};

TemplateFonts fontsOf(const Template& t);

} // namespace jrx::report
