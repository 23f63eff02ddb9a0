// Reads arbitrary bytes as an INI file: every section and key must enumerate and read
// without fault, and writing one key must leave every other key reading as before,
// also after the document went through the file encoding and back.

#include "shared/profile/profile_document.h"
#include "shared/text/text_codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "fuzz/support/require.h"

namespace {

using zelvaro::fuzz::Require;

using zelvaro::profile::kMaxValueLength;
using zelvaro::profile::ProfileDocument;
namespace text = zelvaro::text;

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

std::string FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < utf8.size(); ++i) {
        text::NextCodePoint(utf8, pos);
    }
    return std::string(utf8.substr(0, pos));
}

struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

std::vector<Entry> ReadEverything(const ProfileDocument& doc) {
    std::vector<Entry> entries;
    for (const std::string& section : doc.SectionNames()) {
        Require(doc.HasSection(section));
        for (const std::string& key : doc.KeyNames(section)) {
            const auto value = doc.Find(section, key);
            Require(value.has_value());
            Require(text::IsValidUtf8(*value));
            Require(CharacterCount(*value) <= kMaxValueLength);
            (void)doc.ReadInt(section, key, 0);
            entries.push_back({section, key, *value});
        }
    }
    return entries;
}

// A made-up name, valid UTF-8 as every caller's text is.
std::string MakeName(FuzzedDataProvider& in) {
    return text::DecodeFileBytes(in.ConsumeRandomLengthString(24)).text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string writeSection = MakeName(in);
    std::string writeKey = MakeName(in);
    const std::string value = text::DecodeFileBytes(in.ConsumeRandomLengthString(64)).text;
    const bool existingKey = in.ConsumeBool();
    const std::string file = in.ConsumeRemainingBytesAsString();

    ProfileDocument doc = ProfileDocument::FromBytes(file);
    const std::vector<Entry> before = ReadEverything(doc);

    // Write either to a key the file has or to a name made up from the input.
    if (existingKey && !before.empty()) {
        const Entry& e = before[value.size() % before.size()];
        writeSection = e.section;
        writeKey = e.key;
    }
    const std::string textBefore = doc.Text();
    const auto status = doc.WriteString(writeSection, writeKey, value);
    if (!status.ok()) {
        Require(doc.Text() == textBefore);
        return 0;
    }

    for (const ProfileDocument& after :
         {ProfileDocument::FromText(doc.Text()),
          ProfileDocument::FromBytes(text::EncodeForFile(doc.Text()))}) {
        Require(after.Find(writeSection, writeKey) == FirstCharacters(value, kMaxValueLength));
        for (const Entry& e : before) {
            if (text::EqualsIgnoreAsciiCase(text::Trim(e.section), text::Trim(writeSection)) &&
                text::EqualsIgnoreAsciiCase(text::Trim(e.key), text::Trim(writeKey))) {
                continue;
            }
            Require(after.Find(e.section, e.key) == e.value);
        }
    }
    return 0;
}
