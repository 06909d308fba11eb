// Placeholder until the host program lands: it only proves the target builds.
#include <cstdio>
int main() { std::fputs("jrxhost: not built yet\n", stderr); return 1; }
