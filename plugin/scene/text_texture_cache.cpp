/*
 * Renders each head-up-display text once into an alpha-only OpenGL texture and keeps it under a
 * key of text, font revision and alignment. Get looks the key up, builds a missing entry with
 * Create and stamps it with the frame it was used in. EndFrame now and then frees entries whose
 * stamp has grown old, and ReleaseAll frees them all.
 */
#include "plugin/scene/text_texture_cache.h"

#include <QtGui/qopengl.h>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "plugin/scene/hud_text.h"

namespace zelvaro::scene {

namespace {
// Keeps one runaway text from taking a huge texture: what lies beyond is cut off.
constexpr int kMaxTextTexture = 8192;
}  // namespace

// Mixes the text's hash, the revision's hash times 31 and the alignment value with XOR; operator==
// compares the same three fields, so equal keys hash alike.
std::size_t TextTextureCache::KeyHash::operator()(const Key& k) const {
    return qHash(k.text) ^ (std::hash<std::uint64_t>{}(k.fontRevision) * 31u) ^
           static_cast<std::size_t>(k.alignment);
}

const TextTextureCache::Entry* TextTextureCache::Get(const HudText& text, std::uint64_t frame) {
    const auto& font = text.Font();
    if (!font || text.TextSize().isEmpty()) {
        return nullptr;
    }
    Key key{text.Text(), font->Revision(), text.Alignment()};
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry e = Create(text);
        // A texture that could not be made is not cached, so the next Get for this key tries
        // again.
        if (e.texture == 0) {
            return nullptr;
        }
        it = entries_.emplace(std::move(key), e).first;
    }
    // The returned pointer stays valid until EndFrame or ReleaseAll erases the entry; inserting
    // other keys does not move it.
    it->second.lastUsedFrame = frame;
    return &it->second;
}

TextTextureCache::Entry TextTextureCache::Create(const HudText& text) const {
    const BitmapFont& font = *text.Font();
    const QSize block = text.TextSize();
    int limit = kMaxTextTexture;
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    if (glLimit > 0) {
        limit = std::min(limit, static_cast<int>(glLimit));
    }
    // E.g. a 100 by 30 text block gives a 104 by 34 texture; a block wider than the cap keeps only
    // its left part.
    const int width = std::min(block.width() + 2 * kPad, limit);
    const int height = std::min(block.height() + 2 * kPad, limit);

    // White glyphs in the alpha channel; the modulate colour tints them when drawn.
    QImage image(width, height, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(font.Font());
        painter.setPen(Qt::white);
        const QStringList& lines = text.Lines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double lineWidth = font.LineWidth(lines[i]);
            double x = kPad;
            if (text.Alignment() == HudAlignment::Center) {
                x += (block.width() - lineWidth) / 2;
            } else if (text.Alignment() == HudAlignment::Right) {
                x += block.width() - lineWidth;
            }
            const double baseline =
                kPad + static_cast<double>(i) * font.LineHeight() + font.Ascent();
            // The left side is the line's unpadded top, i times the line height: with height 34
            // and line height 16 the third line (top 32) is drawn and the fourth (top 48) stops
            // the loop.
            if (baseline - font.Ascent() - kPad >= height) {
                break;
            }
            painter.drawText(QPointF(std::round(x), baseline), lines[i]);
        }
    }

    Entry e;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        return e;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // QImage rows are padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 image.constBits());
    e.texture = id;
    e.width = width;
    e.height = height;
    e.ink = FindInkSpans(image.constBits(), width, height,
                         static_cast<std::size_t>(image.bytesPerLine()));
    return e;
}

void TextTextureCache::EndFrame(std::uint64_t frame) {
    // Sweeping every frame would cost more than it frees.
    if (frame % 64 != 0 || frame < kUnusedFrames) {
        return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        // E.g. last used at frame 100: kept at frame 384 (400 is not below it), freed at 448.
        if (it->second.lastUsedFrame + kUnusedFrames < frame) {
            glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextTextureCache::ReleaseAll() {
    for (auto& [key, e] : entries_) {
        glDeleteTextures(1, &e.texture);
    }
    entries_.clear();
}

}  // namespace zelvaro::scene
