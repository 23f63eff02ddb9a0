#pragma once
// Drawn texts kept as OpenGL textures, so a frame draws each head-up-display text as
// one textured quad instead of laying out and rasterising its glyphs again. A text is
// rendered once per (text, font revision, alignment); entries unused for a while are
// freed. Needs the OpenGL context current for every call.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plugin/core/scene/hud_layout.h"
#include "plugin/core/scene/ink_spans.h"

namespace zelvaro::scene {

class HudText;

class TextTextureCache {
public:
    // Frames an entry may go unused before it is freed.
    static constexpr std::uint64_t kUnusedFrames = 300;
    // Pixels of room around the text for glyphs that overhang their advance or the
    // font's ascent and descent (underscores, accents).
    static constexpr int kPad = 2;

    struct Entry {
        unsigned texture = 0;
        int width = 0;  // texture size in pixels; the text starts kPad from the left and top
        int height = 0;
        std::uint64_t lastUsedFrame = 0;
        std::vector<InkSpan> ink;  // the parts worth drawing (texture pixels)
    };

    TextTextureCache() = default;
    ~TextTextureCache() = default;  // ReleaseAll must have run while the context was current
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // The texture of a text's current look; nothing for a text without font or pixels.
    const Entry* Get(const HudText& text, std::uint64_t frame);
    // Frees entries unused since kUnusedFrames frames.
    void EndFrame(std::uint64_t frame);
    void ReleaseAll();
    [[nodiscard]] std::size_t Size() const { return entries_.size(); }

private:
    struct Key {
        QString text;
        std::uint64_t fontRevision = 0;
        HudAlignment alignment = HudAlignment::Left;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    Entry Create(const HudText& text) const;

    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace zelvaro::scene
