// The link finders over page text they did not expect: the input's first line is the
// address (or the filter url), the rest the page. No crash, no hang, and a link taken
// from a results page is a piece of that page.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "agent/core/search/search_names.h"
#include "fuzz/support/require.h"

namespace {

using zelvaro::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = in.find('\n');
    const std::string_view first = in.substr(0, newline);
    const std::string_view page =
        newline == std::string_view::npos ? std::string_view() : in.substr(newline + 1);

    if (const auto link = FindLinkBefore(page, first)) {
        Require(link->find('"') == std::string::npos || link->find("www.") != std::string::npos ||
                    link->find("http://") != std::string::npos ||
                    first.find('"') != std::string::npos,
                "a quote inside a resolved link");
    }
    if (const auto link = FindResultsLink(page, first)) {
        Require(page.find(*link) != std::string_view::npos, "results link not taken from the page");
    }
    (void)FixedSiteLink(first, page);
    return 0;
}
