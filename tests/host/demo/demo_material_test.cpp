/*
 * These tests check the staged demo material under ZELVARO_STAGE_DIR. The m3u must build into
 * three paths whose tags give the expected titles and lengths of 30 to 45 s. Lyrics must exist in
 * exactly two places: an .lrc file for the first song and a USLT frame in the second song's ID3v2
 * tag.
 */
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/playlist/playlist.h"
#include "host/core/playlist/track_info.h"

namespace zelvaro::host {
namespace {

const std::filesystem::path kStage = ZELVARO_STAGE_DIR;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t UsltFrames(const std::string& path) {
    TagLib::MPEG::File f(path.c_str());
    // A file without an ID3v2 tag counts as having 0 USLT frames.
    return f.hasID3v2Tag() ? f.ID3v2Tag()->frameList("USLT").size() : 0;
}

TEST(DemoMaterial, ThreeTaggedSongsOfAboutFortySecondsWithLyricsInTwoPlaces) {
    const auto build = BuildPlaylist({(kStage / "demo/demo.m3u").string()}, "/");
    EXPECT_TRUE(build.errors.empty());
    ASSERT_EQ(build.paths.size(), 3u);
    const char* titles[] = {"Zelvaro Demo Band - Paper Lanterns", "Zelvaro Demo Band - Night Tram",
                            "Zelvaro Demo Band - Copper Wire"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto info = ReadTrackInfo(build.paths[i]);
        EXPECT_EQ(info.title, titles[i]);
        EXPECT_GE(info.lengthMs, 30'000) << titles[i];
        EXPECT_LE(info.lengthMs, 45'000) << titles[i];
    }
    const auto lyrics = kStage / "Plugins/Zelvaro/lyrics";
    const auto lrc = ReadAll(lyrics / (std::string(titles[0]) + ".lrc"));
    // The CRLF line ending is part of the expected text.
    EXPECT_NE(lrc.find("[00:04.29]Paper lanterns on the river\r\n"), std::string::npos) << lrc;
    EXPECT_EQ(UsltFrames(build.paths[0]), 0u);
    EXPECT_EQ(UsltFrames(build.paths[1]), 1u);
    EXPECT_EQ(UsltFrames(build.paths[2]), 0u);
    // Neither the second nor the third title may have a lyrics file, so the second song's lyrics
    // can come only from its tag.
    for (const auto& t : {titles[1], titles[2]}) {
        EXPECT_FALSE(std::filesystem::exists(lyrics / (std::string(t) + ".lrc"))) << t;
        EXPECT_FALSE(std::filesystem::exists(lyrics / (std::string(t) + ".txt"))) << t;
    }
}

}  // namespace
}  // namespace zelvaro::host
