// jrxhost: a host program that uses the library as the host suite does.
//
//   jrxhost MENUID USERID DATABASE PARAMNO [FORMCODE DOCNO SENDMAILAUTO REMARK]
//
// Loading the library runs its start-up, which reads arguments 1 to 4 from
// this process's command line; jrxhost itself reads only 5 to 8 and passes
// them to DocPrintForm, then calls JRXLibClose. Without argument 5 it only
// loads the library (which starts it) and closes it. The library is looked for in
// $JRXHOST_LIBRARY, in the installed package's library folder beside this
// program (../lib), next to this program, and last on the loader's search
// path; why each place failed is said only when none holds it. Exit status: 0
// after the calls, 2 when the library cannot be loaded or lacks an export.
#include "services/JRXLib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const LibraryName = "libjrxlib.so";

std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string exe(path, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::vector<std::string> libraryCandidates()
{
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("JRXHOST_LIBRARY"); chosen && *chosen) {
        candidates.emplace_back(chosen);
        return candidates;
    }
    const std::string folder = programFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + JRXHOST_LIBDIR_FROM_BINDIR + "/" + LibraryName);
        candidates.push_back(folder + LibraryName);
    }
    candidates.emplace_back(LibraryName);
    return candidates;
}

// When no candidate loads, each one's failure is reported, so a wrong path
// is easy to see.
void* loadLibrary()
{
    std::vector<std::string> failures;
    for (const std::string& candidate : libraryCandidates()) {
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL))
            return handle;
        failures.push_back("jrxhost: cannot load " + candidate + ": " + dlerror());
    }
    for (const std::string& failure : failures)
        std::fprintf(stderr, "%s\n", failure.c_str());
    return nullptr;
}

// UTF-8 (the command line's encoding) to UTF-16; a malformed byte becomes
// U+FFFD rather than ending the text.
std::u16string toUtf16(const char* text)
{
    std::u16string result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        char32_t code = 0xFFFD;
        int extra = 0;
        if (*bytes < 0x80) {
            code = *bytes;
        } else if ((*bytes & 0xE0) == 0xC0) {
            code = *bytes & 0x1F;
            extra = 1;
        } else if ((*bytes & 0xF0) == 0xE0) {
            code = *bytes & 0x0F;
            extra = 2;
        } else if ((*bytes & 0xF8) == 0xF0) {
            code = *bytes & 0x07;
            extra = 3;
        }
        ++bytes;
        for (int i = 0; i < extra; ++i, ++bytes) {
            if ((*bytes & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (*bytes & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

template <class Fn>
Fn symbol(void* library, const char* name)
{
    auto* found = reinterpret_cast<Fn>(dlsym(library, name));
    if (!found)
        std::fprintf(stderr, "jrxhost: the library has no %s\n", name);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    void* library = loadLibrary();
    if (!library)
        return 2;
    const auto docPrintForm = symbol<JRXDocPrintFormFn>(library, "DocPrintForm");
    const auto libClose = symbol<JRXLibCloseFn>(library, "JRXLibClose");
    const auto allocString = symbol<JRXSysAllocStringLenFn>(library, "JRXSysAllocStringLen");
    const auto freeString = symbol<JRXSysFreeStringFn>(library, "JRXSysFreeString");
    if (!docPrintForm || !libClose || !allocString || !freeString)
        return 2;

    if (argc > 5) {
        char16_t* printArgs[4] = {};
        for (int i = 0; i < 4; ++i) {
            const std::u16string text = toUtf16(5 + i < argc ? argv[5 + i] : "");
            printArgs[i] = allocString(text.data(), static_cast<uint32_t>(text.size()));
        }
        docPrintForm(printArgs[0], printArgs[1], printArgs[2], printArgs[3]);
        for (char16_t* text : printArgs)
            freeString(text);
    }
    libClose();
    return 0;
}
