// Our reading of an answer's head, line by line as libcurl hands the lines over, and what the
// fetch makes of it: the block reserved ahead never passes the body limit, and a redirect's
// Location, resolved against the address asked for, splits cleanly or is refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lookup/response_head.h"
#include "lookup/url_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    qql::http::ResponseHead head;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::size_t take = end == std::string_view::npos ? input.size() : end + 1;
        head.line(input.substr(0, take));
        input.remove_prefix(take);
    }
    if (head.status() != 0 && (head.status() < 100 || head.status() > 999)) __builtin_trap();
    if (qql::http::reserveFor(head.contentLength(), kLimit) > kLimit) __builtin_trap();
    static const auto base = qql::url::split("http://h:81/a/b?c");
    const qql::Text next =
        qql::url::resolve(*base, {head.location().data(), head.location().size()});
    if (const auto parts = qql::url::split({next.data(), next.size()})) {
        const qql::Text target = parts->target();
        if (target.empty() || target[0] != '/' || parts->host.empty()) __builtin_trap();
        for (const char c : target)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    }
    return 0;
}
