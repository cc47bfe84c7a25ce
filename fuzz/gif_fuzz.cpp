// The GIF decoder and a full pass of the compositor over every frame, twice round (the second
// pass starts again from a clear screen).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto gif = qql::picture::decodeGif({data, size});
    if (!gif) return 0;
    auto animation = std::make_shared<const qql::picture::GifAnimation>(std::move(*gif));
    qql::picture::Compositor compositor(animation);
    for (std::size_t i = 0; i < 2 * animation->frames.size(); ++i) {
        const QImage frame = compositor.next();
        if (frame.size() != animation->screen) __builtin_trap();
    }
    return 0;
}
