/* The library's exported calls, with a C ABI so that any host can load the
 * library at run time (dlopen/dlsym) and call them.
 *
 * Strings are length-prefixed UTF-16 strings: the pointer points at the first
 * character, the four bytes before it hold the length in bytes (without the
 * terminator), and a 16-bit zero follows the characters. A null pointer is
 * the empty string. Hosts without a system allocator for such strings make
 * them with JRXSysAllocString and free them with JRXSysFreeString. The
 * library copies string arguments on entry; the caller keeps ownership.
 *
 * No call lets an error escape: failures are shown to the user and logged.
 * Every call runs on the host's user-interface thread.
 *
 * The library starts itself when it is loaded: dlopen, or the loader of a
 * program linked with libjrxlib.so, before that program's main() runs. The
 * start-up reads arguments 1 to 4 of the process's own command line (menu
 * id, user id, company database, a fourth value), the files databasetype.dat,
 * Server.Dat and jrxlib.ini in the working directory, and connects to both
 * databases; afterwards the modules DmConfig and DM (services/config/Fr_DmConfig.h,
 * services/company/Fr_DM.h) exist. A process started without those arguments is told
 * "'' is not a valid integer value" and has no modules.
 *
 * A program that starts the library itself (a test, a tool, a program with
 * arguments of its own) is started with the environment variable
 * JRX_START_ON_LOAD=0, which leaves the start-up at load out, and then calls
 * JRXLibStartup (services/core/startup.h) with the four values. */
#ifndef JRXLIB_H
#define JRXLIB_H

#ifdef __cplusplus
#include <cstdint>
#define JRX_C_BEGIN extern "C" {
#define JRX_C_END }
#else
#include <stdint.h>
#include <uchar.h>
#define JRX_C_BEGIN
#define JRX_C_END
#endif

#include "services/base/export.h"

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define JRX_CALL __stdcall
#else
#define JRX_CALL
#endif

JRX_C_BEGIN

/* Shows the print dialog for one document and returns when the user has
 * closed it. Refused with a message while another print dialog is open, and
 * when the library is not started. */
JRX_EXPORT void JRX_CALL DocPrintForm(const char16_t* FormCode, const char16_t* DocNo, const char16_t* SendMailAuto,
                                      const char16_t* Remark);

/* Closes both database connections and frees both data modules. Harmless when
 * called again or when the library never started. */
JRX_EXPORT void JRX_CALL JRXLibClose(void);

/* A new length-prefixed string holding the zero-terminated text; null when
 * text is null or memory runs out. */
JRX_EXPORT char16_t* JRX_CALL JRXSysAllocString(const char16_t* text);
/* The same for `length` characters that need no terminator. */
JRX_EXPORT char16_t* JRX_CALL JRXSysAllocStringLen(const char16_t* chars, uint32_t length);
/* Frees a string made by JRXSysAllocString or JRXSysAllocStringLen; null is ignored. */
JRX_EXPORT void JRX_CALL JRXSysFreeString(char16_t* text);
/* The number of characters of a length-prefixed string; 0 for null. */
JRX_EXPORT uint32_t JRX_CALL JRXSysStringLen(const char16_t* text);

/* The types hosts use with dlsym. */
typedef void(JRX_CALL* JRXDocPrintFormFn)(const char16_t*, const char16_t*, const char16_t*, const char16_t*);
typedef void(JRX_CALL* JRXLibCloseFn)(void);
typedef char16_t*(JRX_CALL* JRXSysAllocStringLenFn)(const char16_t*, uint32_t);
typedef void(JRX_CALL* JRXSysFreeStringFn)(char16_t*);

JRX_C_END

#endif
