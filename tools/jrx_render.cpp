// Placeholder until the report engine lands: it only proves the target builds.
#include <cstdio>
int main() { std::fputs("jrx-render: not built yet\n", stderr); return 1; }
