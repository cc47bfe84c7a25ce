// The settings file's reading: whatever the bytes, every value it keeps is one the tool can use
// as it stands (printable ASCII, no space, no scheme in a host), and every report names its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lookup/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const qql::settings::FileValues values =
        qql::settings::parseFile(content, "f", [](const std::string& report) {
            if (!report.starts_with("f:")) __builtin_trap();
        });
    for (std::size_t k = 0; k < qql::settings::kKeyCount; ++k) {
        const auto& v = values.values[k];
        if (!v) continue;
        if (v->empty()) __builtin_trap();
        for (const char c : *v)
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                __builtin_trap();
        const auto key = static_cast<qql::settings::Key>(k);
        if (key != qql::settings::Key::FortuneUrl && v->find("://") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
