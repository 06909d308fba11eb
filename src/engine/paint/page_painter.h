#pragma once

#include "engine/layout/document.h"

typedef struct _cairo cairo_t;

namespace jrx::report {

// Draws one page in points onto any Cairo surface; the caller sets the scale.
void paintPage(cairo_t* cr, const Page& page);

} // namespace jrx::report
