// The pictures the benchmarks decode and write, made by code.
#pragma once

#include <QSize>

#include "tests/picture_fixtures.h"

namespace qql::bench {

// A photo-like 1000 x 1000 picture: smooth gradients with some grain, 4:2:0 at quality 85.
test::Blob photoJpeg();

// frameCount frames of `screen`: a full first frame, then a 96 x 80 sprite moving over it, every
// other frame restoring what was under it, with a transparent corner.
test::Blob spriteGif(int frameCount, QSize screen, int delay);

}  // namespace qql::bench
