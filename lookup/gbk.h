// Texts inside the lookups are GBK byte strings; QString appears only at the UI boundary
// (ui/gbk_text.h). A Text is read as a std::string_view wherever bytes are taken.
#pragma once

#include <initializer_list>
#include <string_view>

#include "memory/heap.h"

namespace qql {

// A new text made of the pieces in order; an empty piece adds nothing.
Text join(std::initializer_list<std::string_view> pieces);

// The bytes with every byte for which `encode` holds written as %XX (upper-case hex), appended.
void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char));

// The one way into GBK, for what the user typed and for the built-in texts alike, with the
// bytes the tool has always sent: "?" for a character GBK cannot carry and for each byte that
// is no UTF-8, nothing for a character that Unicode says may be ignored.
Text toGbk(std::string_view utf8);

// The one way back: GBK bytes as UTF-8. A lead byte before a byte that cannot follow it is one
// U+FFFD (the byte after it is read on its own), and a lead byte at the very end is nothing.
Text fromGbk(std::string_view gbk);

}  // namespace qql
