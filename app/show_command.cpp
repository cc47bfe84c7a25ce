#include "app/show_command.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/numbers.h"
#include "app/show_output.h"
#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "picture/picture.h"

namespace qql::app {

namespace {

enum Status { kDone = 0, kFailed = 1 };

constexpr std::string_view kProgram = "qqlookup";

// PNG at zlib's lowest effort that compresses: on photos about the default effort's size, in a
// fifth of its time. Qt's scale runs from 0 to 100 onto zlib's levels 0 to 9; 20 is level 1.
constexpr int kPngCompression = 20;

}  // namespace

int showPicture(const char* number, const std::string& file) {
    const picture::Picture picture = picture::decode(fetch(address::showImage(numberText(number))));
    if (picture.isNull()) {
        std::fprintf(
            stderr, "%s: show: the answer for %s is no picture that can be shown; %s not written\n",
            kProgram.data(), printable(number).c_str(), file.c_str());
        return kFailed;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(kPngCompression);
    if (!writer.write(picture.first)) {
        std::fprintf(stderr, "%s: show: cannot make the PNG: %s\n", kProgram.data(),
                     writer.errorString().toLocal8Bit().constData());
        return kFailed;
    }
    if (const std::optional<std::string> why = writeOutput(file.c_str(), png)) {
        std::fprintf(stderr, "%s: show: cannot write %s: %s\n", kProgram.data(), file.c_str(),
                     why->c_str());
        return kFailed;
    }
    return kDone;
}

}  // namespace qql::app
