// Texts inside the lookups are GBK byte strings; QString appears only at the UI boundary
// (ui/gbk_text.h). A Text is read as a std::string_view wherever bytes are taken.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "memory/heap.h"

namespace qql {

// A new text made of the pieces in order; an empty piece adds nothing.
Text join(std::initializer_list<std::string_view> pieces);

// The bytes with every byte for which `encode` holds written as %XX (upper-case hex), appended.
void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char));

// The one way into GBK, for what the user typed and for the built-in UTF-8 texts alike, with
// the bytes Qt's GBK converter gives: characters that GBK cannot carry become "?".
Text toGbk(std::u16string_view text);
// UTF-8 is read as Qt reads it: each byte of a sequence that is no character is one
// replacement character (so one "?"), and a byte order mark at the start is dropped.
Text toGbk(std::string_view utf8);

// The text of GBK bytes made of ASCII and whole two-byte characters, as Qt's converter reads
// them; nothing for any other bytes (which only the converter reads as it does).
std::optional<std::u16string> knownFromGbk(std::string_view gbk);

}  // namespace qql
