// DecodeEntities against the literal 270 passes on what the agent really meets: a lyric
// site's page of about 90 KB (scripts, menus, links with escaped ampersands, lyrics with
// br tags and typographic references), and an entity-dense worst case.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "agent/core/pagetext/entities.h"
#include "agent/core/pagetext/page_text.h"

namespace zelvaro {
namespace {

// Mixes entity-escaped ampersands with bare ones inside scripts and query strings.
const char* const kHead =
    "<!DOCTYPE html>\r\n<html lang=\"en\"><head>\r\n<meta charset=\"utf-8\">\r\n"
    "<title>Night Train Lyrics &ndash; The Velvet Lanterns | LyricVault</title>\r\n"
    "<link rel=\"stylesheet\" href=\"/static/site.css?v=20&amp;t=3\">\r\n"
    "<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments)}"
    "if(a&&b){x=1}var q='?s=lyrics&page=2';</script>\r\n</head>\r\n<body>\r\n";

const char* const kMenu =
    "<nav class=\"menu\"><ul><li><a href=\"/artists?letter=a&amp;sort=top\">A</a></li>"
    "<li><a href=\"/artists?letter=b&amp;sort=top\">B</a></li><li><a href=\"/top100\">Top "
    "100</a></li><li><a href=\"/submit\">Submit&nbsp;lyrics</a></li></ul></nav>\r\n"
    "<div class=\"ad\"><!-- ad slot --><script>load('slot&#45;728x90')</script></div>\r\n";

const char* const kVerse =
    "<div class=\"lyrics\">\r\n"
    "I&#39;ve been waiting by the station&nbsp;<br />\r\n"
    "For a train that won&rsquo;t come home<br />\r\n"
    "&quot;Caf&eacute; lights&quot; are fading slowly<br />\r\n"
    "And I&#39;m standing here alone&hellip;<br />\r\n"
    "<br />\r\n"
    "Oh the night &amp; the rain &ndash; they know my name<br />\r\n"
    "Na&iuml;ve hearts &lt;3 never learn the same<br />\r\n"
    "</div>\r\n";

const char* const kFooter =
    "<div class=\"related\"><h3>More from The Velvet Lanterns</h3><ul>"
    "<li><a href=\"/lyrics/velvet-lanterns/neon-rain.html\">Neon Rain</a></li>"
    "<li><a href=\"/lyrics/velvet-lanterns/d%C3%A9j%C3%A0-vu.html\">D&eacute;j&agrave; "
    "Vu</a></li></ul></div>\r\n<footer>&copy; 2009 LyricVault &middot; Terms &amp; "
    "Privacy</footer>\r\n";

// Repeats menu, two verses and footer until the page reaches kPageByteLimit, then truncates to
// exactly that size, which can cut the last fragment mid-tag or mid-entity.
std::string RealisticPage() {
    std::string page = kHead;
    while (page.size() < kPageByteLimit) {
        page += kMenu;
        page += kVerse;
        page += kVerse;
        page += kFooter;
    }
    page.resize(kPageByteLimit);
    return page;
}

std::string DensePage() {
    // Packs named, decimal and chained references such as "&amp;lt;" with almost no plain text
    // between them, so nearly every byte is inside an entity.
    const std::string unit = "&amp;lt;&eacute;&#8217;&nbsp;&Atilde;&frac14;&#38;gt;&x;a";
    std::string page;
    while (page.size() < kPageByteLimit) {
        page += unit;
    }
    page.resize(kPageByteLimit);
    return page;
}

// The decoder and the page builder are function-pointer parameters, so one body yields the four
// registered benchmarks.
template <std::string (*Decode)(std::string_view), std::string (*Page)()>
void BM_Decode(benchmark::State& state) {
    const std::string page = Page();
    // Before timing, both decoders must give identical output on this page; otherwise the
    // benchmark is skipped.
    if (DecodeEntities(page) != DecodeEntitiesSequential(page)) {
        state.SkipWithError("the walk and the passes disagree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decode(page));
    }
    // Sets throughput: for example, 1,000 iterations over a 90,000-byte page report 90,000,000
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_Decode<DecodeEntitiesSequential, RealisticPage>)
    ->Name("RealisticPage/SequentialPasses");
BENCHMARK(BM_Decode<DecodeEntities, RealisticPage>)->Name("RealisticPage/SingleWalk");
BENCHMARK(BM_Decode<DecodeEntitiesSequential, DensePage>)->Name("DensePage/SequentialPasses");
BENCHMARK(BM_Decode<DecodeEntities, DensePage>)->Name("DensePage/SingleWalk");

// The whole arrival of a page and the cleanup of a lyric fragment, for scale.
void BM_PageArrival(benchmark::State& state) {
    const std::string page = RealisticPage();
    for (auto _ : state) {
        // The HTML content type with a charset, as a real response would send it.
        benchmark::DoNotOptimize(PageTextFromBody(page, "text/html; charset=utf-8"));
    }
}
BENCHMARK(BM_PageArrival);

void BM_CleanLyricText(benchmark::State& state) {
    std::string fragment;
    // Twenty copies of the verse give the cleanup a fragment full of br tags and entities.
    for (int i = 0; i < 20; ++i) {
        fragment += kVerse;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CleanLyricText(fragment));
    }
}
BENCHMARK(BM_CleanLyricText);

}  // namespace
}  // namespace zelvaro
