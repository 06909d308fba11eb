#pragma once

#include "engine/data/report_context.h"
#include "engine/layout/document.h"
#include "engine/template/template.h"

namespace jrx::report {

// Runs the template's queries, evaluates its expressions and lays out its
// bands into pages. Raises jrx::Error "FILE:LINE:COLUMN: OBJECT: reason" for
// an unknown dataset, field, variable or function, an expression that does
// not parse, a division by zero, a picture that cannot be read, a band that
// fits on no page and cannot be cut between pages; a failing query raises
// with the database's message. Nothing is returned then, so nothing half-made
// can be exported. A text cut at its box is no error: it is logged once per
// object (category jrx.report) with the object's place. The empty template
// gives a document of one blank A4 page.
Document prepare(const Template& report, const ReportContext& context);

} // namespace jrx::report
