#pragma once

// What jrx-render and jrx-preview share: the preparation of a template with
// what its command line asks for. For template authors and operators: errors
// name the template position or the failing query.
#include "engine/layout/document.h"
#include "engine/template/template.h"
#include "render_options.h"

namespace jrx::tools {

// Loads the template the options name and has its fonts resolved on the
// process's workers (TextLayouts::prepareInBackground). Throws jrx::Error
// when the file is missing or holds no bands.
report::Template loadTemplate(const RenderOptions& options);

// Prepares the loaded template with the data the options name and writes the
// PDF and JPEG files asked for, their names on standard output and progress
// on standard error. For --library the library must have been started
// (printing::LibrarySession) and stay so until this returns. Returns the
// prepared document. Throws jrx::Error.
report::Document renderLoaded(const report::Template& t, const RenderOptions& options);

// Both steps, starting the library for --library between them and closing it
// again afterwards. Returns the prepared document. Throws jrx::Error.
report::Document renderTemplate(const RenderOptions& options);

} // namespace jrx::tools
