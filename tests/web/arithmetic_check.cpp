// Prints what the game's arithmetic gives for its edge cases and every tabled angle. Built
// natively and to WebAssembly; the test web.arithmetic requires the two outputs to be equal.
#include <cmath>
#include <cstdio>

#include "game/core/numeric.hpp"
#include "game/core/trig.hpp"

int main() {
    using namespace orbiline;
    const double cases[] = {0.5,
                            1.5,
                            2.5,
                            -0.5,
                            -1.5,
                            -2.5,
                            0.49999999999999994,
                            1.3,
                            -1.3,
                            4503599627370495.5,
                            2147483646.5,
                            2147483647.5,
                            -2147483648.5,
                            -2147483647.5,
                            3e9,
                            -3e9,
                            1e300,
                            NAN,
                            INFINITY,
                            -INFINITY};
    for (double v : cases) std::printf("round %a -> %d, int part %d\n", v, RoundEven(v), IntPart(v));
    int n = 0;
    const TrigEntry* t = TrigTable(&n);
    for (int i = 0; i < n; ++i) std::printf("trig %a %a %a\n", t[i].x, GameSin(t[i].x), GameCos(t[i].x));
    std::printf("misses %llu\n", static_cast<unsigned long long>(TrigMisses()));
    for (int k = 0; k <= 25; ++k) std::printf("ring kill %d: %a\n", k, 10 * std::ldexp(1.0, k));
    // x * y + z: a fused multiply-add would keep the low bits of the product.
    volatile double x = 1 + 0x1p-30, y = 1 - 0x1p-30, z = -1;
    std::printf("product then sum %a\n", x * y + z);
    return 0;
}
