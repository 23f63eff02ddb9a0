#pragma once
// Names of files the user picks in a Save As dialog.

#include <string>
#include <string_view>

namespace zelvaro {

// `path` with `extension` (".lrc", ".txt") added when its file name has no extension
// of its own. A part after the last dot that holds a blank is no extension: song
// names are full of dots ("R.E.M. - Song", "Mr. Brightside").
[[nodiscard]] std::string WithDefaultExtension(std::string path, std::string_view extension);

}  // namespace zelvaro
