// The 17-digit numbers of the recordings and the traces: the text the C++ library's
// to_chars gives (as "%.17g" in the C locale), for the game's random values, every kind of
// edge and random bit patterns, and whatever locale the process runs in.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/replay/state.hpp"
#include "game/core/random.hpp"

namespace orbiline {
namespace {

std::string Written(double v) {
    char tmp[32];
    return std::string(tmp, replay::WriteReal17(tmp, v));
}

std::string Expected(double v) {
    char tmp[32];
    return std::string(tmp, std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 17).ptr);
}

struct FixedClock : Clock {
    int64_t NowMs() const override { return 123456; }
};

std::vector<double> Values() {
    using L = std::numeric_limits<double>;
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.0 / 3, 2.0 / 3, std::nextafter(1.0, 0.0),
                             std::nextafter(0.0, 1.0), L::min(), -L::min(), L::denorm_min(), -L::denorm_min(),
                             L::max(), -L::max(), L::epsilon(), L::infinity(), -L::infinity(),
                             // Where "%g" turns to an exponent: below 1e-4, and from 1e17 at 17 digits.
                             1e-4, std::nextafter(1e-4, 0.0), 9.99999999999999e-5, 1e16, 1e17,
                             std::nextafter(1e17, 0.0), 99999999999999999.0, 123456789012345678.0,
                             9007199254740993.0,
                             // Rounding at the 17th digit, half-way cases in binary.
                             0.30000000000000004, 2.5, 1e23, 5e-324, 1.7976931348623157e308};
    for (int e = -1074; e <= 1023; ++e) v.push_back(std::ldexp(1.0, e));
    for (int e = -323; e <= 308; ++e) v.push_back(std::pow(10.0, e));
    // The game's own: the random values a seeded game draws, and such values scaled to the
    // playfield and rounded.
    FixedClock clock;
    Random random(clock, 7);
    random.Randomize();
    for (int i = 0; i < 50000; ++i) {
        const double r = random.Rnd();
        v.push_back(r);
        v.push_back(r * 292 - 146);
        v.push_back(std::floor(r * 1000) / 1000);
    }
    // Any double at all.
    std::mt19937_64 bits(2026);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isnan(d)) v.push_back(d);
    }
    return v;
}

TEST(RealText, SameTextAsToChars) {
    int differ = 0;
    for (double v : Values()) {
        if (Written(v) != Expected(v) && ++differ <= 10)
            ADD_FAILURE() << Expected(v) << " written " << Written(v);
    }
    EXPECT_EQ(differ, 0);
    // Not-a-number: printf's spelling, the sign kept.
    EXPECT_EQ(Written(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(Written(-std::numeric_limits<double>::quiet_NaN()), "-nan");
    EXPECT_EQ(Written(0.1), "0.10000000000000001");
    EXPECT_EQ(Written(1e17), "1e+17");
}

// A locale with a decimal comma (as a player's can be): the text keeps its point. The
// locale is built from the system's definitions into a scratch folder.
TEST(RealText, DecimalPointInAnyLocale) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orbiline-real-locale";
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "de_DE.UTF-8").string();
    const std::string build = "localedef -i de_DE -f UTF-8 " + target + " >/dev/null 2>&1";
    if (!std::filesystem::exists(target) && std::system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build de_DE here";
    ASSERT_EQ(setenv("LOCPATH", dir.c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 0.5);
    EXPECT_STREQ(comma, "0,5");  // the locale took hold
    const std::string half = Written(0.5), third = Written(1.0 / 3), big = Written(1.5e300);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(half, "0.5");
    EXPECT_EQ(third, "0.33333333333333331");
    EXPECT_EQ(big, "1.5000000000000001e+300");
}

}  // namespace
}  // namespace orbiline
