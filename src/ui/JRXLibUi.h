#pragma once

#include "services/base/export.h"
#include "services/core/ui_services.h"

// The user interface libjrxlib-ui.so holds, one for the process; the
// services library reaches it by the name JRX_UI_SERVICES_ENTRY.
extern "C" JRX_EXPORT jrx::core::UiServices* jrxUiServices();
