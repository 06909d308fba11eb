#pragma once

#include "core/ui_services.h"
#include "platform/base/export.h"

// The user interface libjrxlib-ui.so holds, one for the process; the
// services library reaches it by the name JRX_UI_SERVICES_ENTRY.
extern "C" JRX_EXPORT jrx::core::UiServices* jrxUiServices();
