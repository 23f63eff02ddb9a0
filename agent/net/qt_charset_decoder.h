#pragma once
// Page charsets beyond the built-in ones, through Qt's converters (ICU where Qt has
// it): Shift_JIS, GBK, KOI8-R, EUC-KR, Big5, the ISO-8859 and Windows code pages...

#include <string>
#include <string_view>

#include "shared/text/charset.h"

namespace zelvaro {

class QtCharsetDecoder final : public text::CharsetDecoder {
public:
    [[nodiscard]] bool Knows(std::string_view label) const override;
    [[nodiscard]] std::string Decode(std::string_view label, std::string_view bytes) const override;
};

}  // namespace zelvaro
