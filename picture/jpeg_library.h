// libjpeg's decompression entry points, opened the first time a JPEG is decoded. Linked at start,
// the library would be loaded and relocated, and some of its pages resident, in every start of the
// windows, which show no JPEG until the user fetches one.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

namespace qql::picture::jpeg {

struct Library {
    decltype(&::jpeg_std_error) stdError;
    decltype(&::jpeg_CreateDecompress) createDecompress;  // what jpeg_create_decompress calls
    decltype(&::jpeg_destroy_decompress) destroyDecompress;
    decltype(&::jpeg_mem_src) memSrc;
    decltype(&::jpeg_read_header) readHeader;
    decltype(&::jpeg_start_decompress) startDecompress;
    decltype(&::jpeg_crop_scanline) cropScanline;
    decltype(&::jpeg_read_scanlines) readScanlines;
    decltype(&::jpeg_skip_scanlines) skipScanlines;
    decltype(&::jpeg_finish_decompress) finishDecompress;
};

// Opened once, on the first call, from any thread; null when libjpeg cannot be opened (one line
// on standard error says why, and every JPEG is then no picture).
const Library* library();

}  // namespace qql::picture::jpeg
