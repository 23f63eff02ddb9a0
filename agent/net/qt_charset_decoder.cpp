#include "agent/net/qt_charset_decoder.h"

#include <QByteArray>
#include <QStringDecoder>

#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Charset names are short; anything longer is not one, and never reaches the
// converters.
constexpr std::size_t kLongestLabel = 64;

QByteArray NameOf(std::string_view label) {
    const std::string_view name = text::Trim(label);
    if (name.empty() || name.size() > kLongestLabel || name.find('\0') != std::string_view::npos) {
        return {};
    }
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

bool QtCharsetDecoder::Knows(std::string_view label) const {
    const QByteArray name = NameOf(label);
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

std::string QtCharsetDecoder::Decode(std::string_view label, std::string_view bytes) const {
    const QByteArray name = NameOf(label);
    // The decoder holds an incomplete last character back, waiting for more bytes
    // that never come: that is the drop the interface promises. Invalid sequences are
    // replaced the converter's way (U+FFFD, or U+001A for some East Asian charsets).
    QStringDecoder decoder(name.constData());
    if (name.isEmpty() || !decoder.isValid()) {
        return text::DecodeCharset(bytes, text::Charset::Windows1252);
    }
    const QString decoded =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return decoded.toStdString();
}

}  // namespace zelvaro
