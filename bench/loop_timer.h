#pragma once

// Times a loop of service calls the same way on both sides of a comparison:
// one untimed call first (statements prepared, caches warm), then `calls`
// timed calls. Prints "seconds=S calls=N", the line the harness reads.

#include <chrono>
#include <cstdio>

namespace jrx::bench {

template <typename Call>
void timeLoop(int calls, Call&& call)
{
    call();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds=%.6f calls=%d\n", elapsed.count(), calls);
}

} // namespace jrx::bench
