#pragma once

// libjrxlib.so loaded as a host loads it (dlopen, then its exported calls by
// name), for the benchmark programs that are hosts: loading it runs the
// library's start-up, which reads the host arguments from the process's
// command line. The path is JRX_BENCH_LIBRARY; the form code and document
// number of DocPrintForm are JRX_BENCH_FORM and JRX_BENCH_DOC. A library that
// cannot be loaded, or lacks a call, ends the program (exit status 2).

#include "services/JRXLib.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace jrx::bench {

class HostLibrary {
public:
    explicit HostLibrary(const char* program) : m_program(program)
    {
        const QByteArray path = qgetenv("JRX_BENCH_LIBRARY");
        m_library = path.isEmpty() ? nullptr : dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL);
        if (!m_library)
            fail("cannot load the library: ", path.isEmpty() ? "JRX_BENCH_LIBRARY is not set" : dlerror());
        m_docPrintForm = reinterpret_cast<JRXDocPrintFormFn>(dlsym(m_library, "DocPrintForm"));
        m_libClose = reinterpret_cast<JRXLibCloseFn>(dlsym(m_library, "JRXLibClose"));
        m_allocString = reinterpret_cast<JRXSysAllocStringLenFn>(dlsym(m_library, "JRXSysAllocStringLen"));
        m_freeString = reinterpret_cast<JRXSysFreeStringFn>(dlsym(m_library, "JRXSysFreeString"));
        if (!m_docPrintForm || !m_libClose || !m_allocString || !m_freeString)
            fail("the library lacks its exported calls", "");
    }

    // DocPrintForm of the form and document the environment names, with
    // SendMailAuto "N" and no remark, the strings made and freed as a host
    // makes them, around each call.
    void docPrintForm() const
    {
        char16_t* form = text(qEnvironmentVariable("JRX_BENCH_FORM"));
        char16_t* doc = text(qEnvironmentVariable("JRX_BENCH_DOC"));
        char16_t* no = text(QStringLiteral("N"));
        char16_t* remark = text(QString());
        m_docPrintForm(form, doc, no, remark);
        for (char16_t* s : {form, doc, no, remark})
            m_freeString(s);
    }

    void close() const { m_libClose(); }

private:
    char16_t* text(const QString& value) const
    {
        return m_allocString(reinterpret_cast<const char16_t*>(value.utf16()), uint32_t(value.size()));
    }

    [[noreturn]] void fail(const char* what, const char* reason) const
    {
        std::fprintf(stderr, "%s: %s%s\n", m_program, what, reason);
        std::exit(2);
    }

    const char* m_program;
    void* m_library = nullptr;
    JRXDocPrintFormFn m_docPrintForm = nullptr;
    JRXLibCloseFn m_libClose = nullptr;
    JRXSysAllocStringLenFn m_allocString = nullptr;
    JRXSysFreeStringFn m_freeString = nullptr;
};

} // namespace jrx::bench
