#pragma once

#include "core/ui_services.h"

// The user interface libjrxlib-ui.so holds, one for the process; the
// services library reaches it by the name JRX_UI_SERVICES_ENTRY.
extern "C" jrx::core::UiServices* jrxUiServices();
