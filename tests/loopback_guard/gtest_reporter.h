#pragma once

#include "loopback_guard/loopback_guard.h"

#include <gtest/gtest.h>

// Makes a refusal of the loopback guard fail the running test (from whichever thread tried).
inline void failTestsThatLeaveLoopback() {
    tpos_loopback_guard_set_reporter(
        [](const char* what) { ADD_FAILURE() << "the program tried " << what << " beyond 127.0.0.0/8"; });
}
