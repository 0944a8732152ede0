#include "box_frame_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    tpos::testing::runBoxFrameHarness(data, size);
    return 0;
}
