/*
 * Keeps a HUD text's settings and a lazily measured layout. Each setter ignores an unchanged
 * value; otherwise it bumps contentRevision_ when the drawn content changes and reports the change
 * through NotifyChange. Lines, TextSize and DrawnRect measure on demand through Measure, which
 * caches the lines and pixel size until the text or font is set again or the font's revision
 * moves. DrawnState folds the revisions, the whole-pixel rectangle and the colour into one hash.
 */
#include "plugin/scene/hud_text.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void HudText::SetText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    ++contentRevision_;
    measured_ = false;
    NotifyChange();
}

void HudText::SetFont(std::shared_ptr<BitmapFont> font) {
    if (font == font_) {
        return;
    }
    font_ = std::move(font);
    ++contentRevision_;
    measured_ = false;
    NotifyChange();
}

void HudText::SetAlignment(HudAlignment alignment) {
    if (alignment == alignment_) {
        return;
    }
    alignment_ = alignment;
    ++contentRevision_;
    NotifyChange();
}

void HudText::SetLayout(HudLayout layout) {
    if (layout == layout_) {
        return;
    }
    layout_ = layout;
    ++contentRevision_;
    NotifyChange();
}

// The colour does not bump contentRevision_, because DrawnState hashes the colour itself, so a
// colour set and set back hashes the same.
void HudText::SetModulateColor(Color color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    NotifyChange();
}

void HudText::SetChildrenMoveAsOneBlock(bool block) {
    if (block == childrenMoveAsOneBlock_) {
        return;
    }
    childrenMoveAsOneBlock_ = block;
    NotifyChange();
}

void HudText::Measure() const {
    // Without a font the revision counts as 0, so the cache then holds until the text or font is
    // set.
    const std::uint64_t revision = font_ ? font_->Revision() : 0;
    if (measured_ && revision == measuredRevision_) {
        return;
    }
    lines_ = BitmapFont::DrawnLines(text_);
    size_ = QSize(0, 0);
    if (font_ && !lines_.isEmpty()) {
        double width = 0;
        for (const QString& l : lines_) {
            width = std::max(width, font_->LineWidth(l));
        }
        // The width is the widest line rounded up, and the height is the line count times the line
        // height: three lines at 12 pixels give 36.
        size_ = QSize(static_cast<int>(std::ceil(width)),
                      static_cast<int>(lines_.size()) * font_->LineHeight());
    }
    measured_ = true;
    measuredRevision_ = revision;
}

const QStringList& HudText::Lines() const {
    Measure();
    return lines_;
}

QSize HudText::TextSize() const {
    Measure();
    return size_;
}

PixelRect HudText::DrawnRect() const {
    const QSize s = TextSize();
    Vec3 p = Position();
    if (const auto* block = dynamic_cast<const HudText*>(Parent());
        block != nullptr && block->childrenMoveAsOneBlock_) {
        // The distance to the first text is taken to 1/64 pixel, so that a distance of
        // exactly half a pixel rounds the same way whatever the float error of the moment.
        const float first = block->Child(0)->Position().y;
        const double distance = std::round((static_cast<double>(p.y) - first) * 64) / 64;
        p.y = static_cast<float>(SnapToPixel(first) + distance);
    }
    return HudTextRect(p.x, p.y, s.width(), s.height(), alignment_, layout_);
}

std::uint64_t HudText::DrawnState() const {
    const PixelRect r = DrawnRect();
    std::uint64_t hash = SignatureMix(contentRevision_, font_ ? font_->Revision() : 0);
    for (const int v : {r.left, r.top, r.width, r.height}) {
        hash = SignatureMix(hash, static_cast<std::uint32_t>(v));
    }
    for (const float c : {color_.r, color_.g, color_.b, color_.a}) {
        // bit_cast hashes each channel's exact float bits, so even the smallest colour change
        // alters the hash.
        hash = SignatureMix(hash, std::bit_cast<std::uint32_t>(c));
    }
    return hash;
}

void HudText::Draw(SceneRenderer& renderer) const {
    renderer.DrawHudText(*this);
}

}  // namespace zelvaro::scene
