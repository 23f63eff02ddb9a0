// The record header as C++ (pedantic, warnings as errors), and the layout both
// languages see: pointer-sized window and instance fields, int numbers, two 2 x 576
// byte arrays, four entry points and a pointer-sized user word, in that order.
#include "shared/vis/vis_api.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

// Defined in the C translation unit, so its values are the C compiler's offsets.
extern "C" std::size_t zelvaro_vis_c_layout(std::size_t* out, std::size_t n);

namespace {

// Standard layout is what makes offsetof defined on these types in C++.
static_assert(std::is_standard_layout_v<winampVisModule>);
static_assert(std::is_standard_layout_v<winampVisHeader>);
static_assert(sizeof(winampVisModule::hwndParent) == sizeof(void*));
static_assert(sizeof(winampVisModule::userData) == sizeof(void*));
static_assert(std::is_same_v<decltype(winampVisModule::sRate), int>);
static_assert(std::is_same_v<decltype(winampVisModule::spectrumData), unsigned char[2][576]>);
static_assert(std::is_same_v<decltype(winampVisModule::waveformData), unsigned char[2][576]>);
static_assert(std::is_same_v<decltype(winampVisModule::Render), int (*)(winampVisModule*)>);

// The values are in the same order as the C function's list, so the two vectors compare element by
// element.
TEST(VisApiHeader, CAndCppSeeTheSameLayoutInTheDocumentedOrder) {
    const std::vector<std::size_t> cpp = {offsetof(winampVisModule, description),
                                          offsetof(winampVisModule, hwndParent),
                                          offsetof(winampVisModule, hDllInstance),
                                          offsetof(winampVisModule, sRate),
                                          offsetof(winampVisModule, nCh),
                                          offsetof(winampVisModule, latencyMs),
                                          offsetof(winampVisModule, delayMs),
                                          offsetof(winampVisModule, spectrumNch),
                                          offsetof(winampVisModule, waveformNch),
                                          offsetof(winampVisModule, spectrumData),
                                          offsetof(winampVisModule, waveformData),
                                          offsetof(winampVisModule, Config),
                                          offsetof(winampVisModule, Init),
                                          offsetof(winampVisModule, Render),
                                          offsetof(winampVisModule, Quit),
                                          offsetof(winampVisModule, userData),
                                          sizeof(winampVisModule),
                                          offsetof(winampVisHeader, version),
                                          offsetof(winampVisHeader, description),
                                          offsetof(winampVisHeader, getModule),
                                          sizeof(winampVisHeader)};
    std::vector<std::size_t> c(cpp.size());
    // The returned count must match, or the C list has a different number of entries.
    ASSERT_EQ(zelvaro_vis_c_layout(c.data(), c.size()), cpp.size());
    EXPECT_EQ(c, cpp);
    // Fields in declaration order, nothing overlapping.
    for (std::size_t i = 1; i < 17; ++i) {
        EXPECT_GT(cpp[i], cpp[i - 1]) << i;
    }
    constexpr std::size_t p = sizeof(void*);
    // description, hwndParent and hDllInstance are the three pointers before sRate.
    EXPECT_EQ(cpp[3], 3 * p) << "sRate follows three pointers";
    // The six ints are sRate through waveformNch; on a 64-bit build that puts spectrumData at 24 +
    // 24 = 48.
    EXPECT_EQ(cpp[9], 3 * p + 6 * sizeof(int)) << "the arrays follow six ints";
    // 1152 = 2 x 576, so there is no padding between the two arrays.
    EXPECT_EQ(cpp[10] - cpp[9], 1152u);
}

}  // namespace
