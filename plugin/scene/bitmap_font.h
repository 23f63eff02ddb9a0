#pragma once
// A font for head-up-display texts, built from a system font by family name. Families
// that this system lacks fall back by kind: the typewriter families ("Lucida Console",
// "Courier New", ...) to an installed monospace such as DejaVu Sans Mono, all others
// ("Comic Sans MS", "Verdana", ...) to an installed sans such as DejaVu Sans.
//
// The size is a character height in pixels, or equivalently a size in points at 96 dots
// per inch (plugin/core/scene/font_size.h). Texts hold fonts by shared pointer, so a
// font lives as long as any text uses it; a size change shows in every text that uses
// the font from the next frame on.

#include <QFont>
#include <QFontMetricsF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace zelvaro::scene {

class BitmapFont {
public:
    static constexpr int kMaxCharHeight = 400;

    static std::shared_ptr<BitmapFont> Create(const QString& family, int charHeightPixels);
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // The family asked for, and the installed family actually used.
    [[nodiscard]] const QString& Family() const { return family_; }
    [[nodiscard]] QString ResolvedFamily() const { return font_.family(); }
    // The installed family for a wanted one, by the fallback rules above.
    [[nodiscard]] static QString ResolveFamily(const QString& family);

    // Character height in pixels, 1 to kMaxCharHeight.
    [[nodiscard]] int CharHeight() const { return charHeight_; }
    void SetCharHeight(int pixels);
    // Size in points (96 dots per inch).
    [[nodiscard]] int Size() const;
    void SetSize(int points);

    // Vertical distance between the tops of two lines of a text, in pixels.
    [[nodiscard]] int LineHeight() const { return lineHeight_; }
    [[nodiscard]] int Ascent() const { return ascent_; }
    // Drawn width of one line (no line breaks) in pixels.
    [[nodiscard]] double LineWidth(const QString& line) const;
    // Drawn size of a text, which may have several lines: the widest line by the line
    // count times the line height. Empty text has size 0 x 0.
    [[nodiscard]] QSize TextSize(const QString& text) const;

    [[nodiscard]] const QFont& Font() const { return font_; }
    // Differs after every change of any font; caches of drawn text key on it.
    [[nodiscard]] std::uint64_t Revision() const { return revision_; }

    // The lines a text is drawn as: split at CR LF, CR or LF; tabs become spaces; other
    // control characters are dropped. Empty text has no lines.
    [[nodiscard]] static QStringList DrawnLines(const QString& text);

private:
    BitmapFont(QString family, int charHeightPixels);
    void Rebuild();

    QString family_;
    int charHeight_ = 0;
    QFont font_;
    QFontMetricsF metrics_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace zelvaro::scene
