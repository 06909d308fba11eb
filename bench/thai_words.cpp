// The total of a document in Thai words, as the library writes it on its
// reports, for the peers' HTML pages:  bench-thai-words AMOUNT

#include "services/utility/U_Utility.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: bench-thai-words AMOUNT\n", stderr);
        return 2;
    }
    std::puts(Tell_Real_Thai(std::strtod(argv[1], nullptr), 2).toUtf8().constData());
    return 0;
}
