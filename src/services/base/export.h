/* What the library's shared objects offer a host: every name of the installed
 * headers carries JRX_EXPORT, and everything else is built hidden (the
 * library targets compile with hidden visibility by default), so a host's own
 * function of the same name as an internal one can never replace it. Plain C,
 * since JRXLib.h includes it too. */
#ifndef JRX_PLATFORM_BASE_EXPORT_H
#define JRX_PLATFORM_BASE_EXPORT_H

#if defined(_WIN32)
#define JRX_EXPORT __declspec(dllexport)
#else
#define JRX_EXPORT __attribute__((visibility("default")))
#endif

#endif
