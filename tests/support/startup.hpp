// Start-up under a test: the status it ended with and what it wrote on stderr. Header-only,
// since it needs GoogleTest, which the benchmarks linking tests/support do not have.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.hpp"

namespace orbiline::testing {

// Runs start-up; returns the status it ended with (-1: it did not end) and what it wrote
// on stderr.
inline int LoadCapturingStderr(Game& g, std::string& err) {
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
        g.form.Form_Load();
    } catch (const Terminated& t) {
        status = t.status;
    }
    err = ::testing::internal::GetCapturedStderr();
    return status;
}

}  // namespace orbiline::testing
