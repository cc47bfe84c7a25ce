#include "front/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qql::front {

namespace {

int firstError = 0;  // errno of the first write that failed

bool failed() {
    if (firstError == 0) firstError = errno != 0 ? errno : EIO;
    return false;
}

}  // namespace

bool writeOut(std::string_view text) {
    if (firstError != 0) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return failed();
    return true;
}

bool flushOut() {
    if (firstError != 0) return false;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failed();
    return true;
}

std::string outputFailure() {
    return firstError == 0 ? std::string() : outputFailure(firstError);
}

std::string outputFailure(int error) {
    return std::string("cannot write to standard output: ") + std::strerror(error);
}

}  // namespace qql::front
