#pragma once
// A head-up-display text: 2D text drawn over the 3D scene at a viewer pixel. Its
// position's x and y are pixels from the viewer's top-left corner (z is ignored) and do
// not depend on the parent: a parent groups texts and hides them with itself.
// The text is drawn in the font's shape in the modulate colour, alpha included;
// alignment and layout say which edge or centre of the text block sits at the position.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "plugin/core/scene/color.h"
#include "plugin/core/scene/hud_layout.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class HudText : public SceneObject {
public:
    explicit HudText(std::string name = {}) : SceneObject(std::move(name)) {}

    [[nodiscard]] const QString& Text() const { return text_; }
    void SetText(const QString& text);
    [[nodiscard]] const std::shared_ptr<BitmapFont>& Font() const { return font_; }
    void SetFont(std::shared_ptr<BitmapFont> font);
    [[nodiscard]] HudAlignment Alignment() const { return alignment_; }
    void SetAlignment(HudAlignment alignment);
    [[nodiscard]] HudLayout Layout() const { return layout_; }
    void SetLayout(HudLayout layout);
    [[nodiscard]] Color ModulateColor() const { return color_; }
    void SetModulateColor(Color color);
    // Texts under this one that keep fixed vertical distances between them (lines of a
    // page that scrolls) land on whole pixels as one block: each is placed by where the
    // first of them lands, so that all move on the same frame and their spacing on the
    // screen never changes. Snapped on their own, texts whose distance has a fraction
    // would step in turn, and the page would redraw for every one of them.
    void SetChildrenMoveAsOneBlock(bool block);

    // The lines as drawn, and their block size in pixels (0 x 0 without font or text).
    [[nodiscard]] const QStringList& Lines() const;
    [[nodiscard]] QSize TextSize() const;
    // The viewer rectangle the text covers: what is drawn and what picking hits.
    [[nodiscard]] PixelRect DrawnRect() const;

    [[nodiscard]] bool IsHud() const override { return true; }
    void Draw(SceneRenderer& renderer) const override;
    // Text, font, colour and the whole-pixel rectangle: a move by less than a pixel or
    // a colour set and set back draws the same.
    [[nodiscard]] std::uint64_t DrawnState() const override;

private:
    void Measure() const;

    QString text_;
    std::shared_ptr<BitmapFont> font_;
    HudAlignment alignment_ = HudAlignment::Left;
    HudLayout layout_ = HudLayout::Top;
    Color color_;
    bool childrenMoveAsOneBlock_ = false;
    std::uint64_t contentRevision_ = 0;  // text, font or alignment changes

    // Measured lines and size, valid while the text and the font's revision are unchanged.
    mutable bool measured_ = false;
    mutable std::uint64_t measuredRevision_ = 0;
    mutable QStringList lines_;
    mutable QSize size_;
};

}  // namespace zelvaro::scene
