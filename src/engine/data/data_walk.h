#pragma once

#include "engine/data/report_context.h"
#include "engine/expression/report_scope.h"
#include "engine/layout/document.h"
#include "engine/template/template.h"

namespace jrx::report {

// One copy of the document, prepared from nothing: its queries run, its
// bands walked over their datasets in order (the report title, each master
// band with its groups, its rows and their detail bands, the summary) and
// handed to the page flow. Raises what prepare() documents.
Document prepareCopy(const ReportModel& model, const ReportContext& context, const CopyOf& copy);

} // namespace jrx::report
