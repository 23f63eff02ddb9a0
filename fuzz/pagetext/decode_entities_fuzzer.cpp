// The single walk must give exactly what the literal 270 passes give, on any bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "agent/core/pagetext/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (zelvaro::DecodeEntities(in) != zelvaro::DecodeEntitiesSequential(in)) {
        std::fprintf(stderr, "DecodeEntities disagrees with the literal passes\n");
        std::abort();
    }
    return 0;
}
