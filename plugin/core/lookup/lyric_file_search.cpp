/*
 * Asks the index for the song's ".lrc" files and, only when none exist anywhere in the searched
 * tree, for its ".txt" files.
 */
#include "plugin/core/lookup/lyric_file_search.h"

#include <string>

#include "plugin/core/lookup/lyric_file_index.h"

namespace zelvaro {

std::vector<std::filesystem::path> FindLyricFiles(LyricFileIndex& index,
                                                  const std::filesystem::path& lyricsDir,
                                                  std::string_view songName,
                                                  bool includeSubfolders) {
    const std::string base(songName);
    std::vector<std::filesystem::path> found =
        index.Find(lyricsDir, base + ".lrc", includeSubfolders);
    // Only an empty result, from no match or an unreadable folder, falls back to ".txt".
    if (found.empty()) {
        found = index.Find(lyricsDir, base + ".txt", includeSubfolders);
    }
    return found;
}

}  // namespace zelvaro
