/*
 * Builds a Qt font for head-up-display text from a family name and a pixel height, and keeps its
 * metrics. A family that is not installed resolves to an installed fallback of the same kind. Each
 * size change goes through Rebuild, which refreshes the metrics, line height and ascent and takes
 * a new revision from a counter shared by all fonts. Measurement splits text with DrawnLines
 * first, so sizes match the lines that are drawn.
 */
#include "plugin/scene/bitmap_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "plugin/core/scene/font_size.h"

namespace zelvaro::scene {

namespace {

// The counter is static and atomic, so no two rebuilds get the same value. The first value is 1,
// so a built font never has revision 0.
std::uint64_t NextRevision() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The trimmed, lower-cased name must match a list entry exactly or end in " mono"; for example, "
// Courier New " and "Ubuntu Mono" both count.
bool IsTypewriterFamily(const QString& family) {
    static const QStringList kTypewriter = {
        "lucida console", "courier new", "courier", "consolas",         "lucida sans typewriter",
        "fixedsys",       "terminal",    "monaco",  "andale mono",      "monospace",
        "fixed",          "menlo",       "mono",    "lucida typewriter"};
    const QString f = family.trimmed().toLower();
    return kTypewriter.contains(f) || f.endsWith(" mono");
}

// The order of `wanted` decides which match wins. The installed spelling is returned, so "dejavu
// sans" yields "DejaVu Sans". The result is empty when nothing matches.
QString FirstInstalled(const QStringList& wanted, const QStringList& installed) {
    for (const QString& w : wanted) {
        for (const QString& i : installed) {
            if (i.compare(w, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<BitmapFont> BitmapFont::Create(const QString& family, int charHeightPixels) {
    return std::shared_ptr<BitmapFont>(new BitmapFont(family, charHeightPixels));
}

BitmapFont::BitmapFont(QString family, int charHeightPixels)
    : family_(std::move(family)), metrics_(QFont()) {
    font_.setFamily(ResolveFamily(family_));
    font_.setStyleHint(IsTypewriterFamily(family_) ? QFont::TypeWriter : QFont::SansSerif);
    font_.setKerning(false);
    charHeight_ = std::clamp(charHeightPixels, 1, kMaxCharHeight);
    Rebuild();
}

QString BitmapFont::ResolveFamily(const QString& family) {
    const QStringList installed = QFontDatabase::families();
    if (QString exact = FirstInstalled({family}, installed); !exact.isEmpty()) {
        return exact;
    }
    const bool mono = IsTypewriterFamily(family);
    const QStringList fallbacks =
        mono
            ? QStringList{"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "FreeMono",
                          "Nimbus Mono PS"}
            : QStringList{"DejaVu Sans", "Noto Sans", "Liberation Sans", "FreeSans", "Nimbus Sans"};
    if (QString f = FirstInstalled(fallbacks, installed); !f.isEmpty()) {
        return f;
    }
    return QFontDatabase::systemFont(mono ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont)
        .family();
}

void BitmapFont::SetCharHeight(int pixels) {
    pixels = std::clamp(pixels, 1, kMaxCharHeight);
    // Skipping Rebuild keeps the revision, so caches of drawn text stay valid.
    if (pixels == charHeight_) {
        return;
    }
    charHeight_ = pixels;
    Rebuild();
}

int BitmapFont::Size() const {
    return PixelsToPoints(charHeight_);
}

void BitmapFont::SetSize(int points) {
    // Points are clamped to the pixel range before conversion, and SetCharHeight clamps the
    // converted value again.
    SetCharHeight(PointsToPixels(std::clamp(points, 1, kMaxCharHeight)));
}

void BitmapFont::Rebuild() {
    font_.setPixelSize(charHeight_);
    metrics_ = QFontMetricsF(font_);
    // The value is rounded up and is at least 1, so stacked lines never overlap.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics_.height())));
    ascent_ = static_cast<int>(std::ceil(metrics_.ascent()));
    revision_ = NextRevision();
}

double BitmapFont::LineWidth(const QString& line) const {
    return metrics_.horizontalAdvance(line);
}

QSize BitmapFont::TextSize(const QString& text) const {
    const QStringList lines = DrawnLines(text);
    double width = 0;
    for (const QString& l : lines) {
        width = std::max(width, LineWidth(l));
    }
    // The height counts every line, blank ones too: "a\n\nb" is three line heights.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(lines.size()) * lineHeight_};
}

QStringList BitmapFont::DrawnLines(const QString& text) {
    QStringList lines;
    if (text.isEmpty()) {
        return lines;
    }
    QString current;
    current.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(current);
            current.clear();
            // A CR LF pair counts as a single break.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else if (c == u'\t') {
            current += u' ';
        } else if (c.unicode() >= 32 && c.unicode() != 127) {
            current += c;
        }
    }
    // The last line is always added, so "a\n" yields two lines, "a" and an empty one.
    lines.push_back(current);
    return lines;
}

}  // namespace zelvaro::scene
