#pragma once

#include "services/base/export.h"

#include <QStringList>

// The library's start-up for a host command line: args[0] (the program) is
// not read, args[1] to args[4] are the menu id, user id, company database and
// the fourth value; an absent argument reads as empty text. Creates DmConfig,
// fills the run context, loads the company configuration, opens the current
// user's row and creates DM.
//
// It ends early, with DM not created, when the configuration database does
// not list the company database (after the module's message), and when an
// argument does not convert or a step fails: that error is shown by the
// platform's default error report. Never throws. Does nothing while DmConfig
// exists (the start-up runs once per load).
//
// The load-time constructor of libjrxlib.so calls it with the process's own
// command line, unless the process was started with JRX_START_ON_LOAD=0: then
// the program calls it once, with arguments of its own, for example
// JRXLibStartup({"myprogram", "12", "7", "shop01", "X"}). Tests call it too.
JRX_EXPORT void JRXLibStartup(const QStringList& args) noexcept;
