// main() of every Qt test program: a QApplication set up as the tool sets it up, then the tests.
// Programs built with QQL_NEEDS_DISPLAY skip, saying so, when there is no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QQL_NEEDS_DISPLAY
    const auto set = [](const char* name) {
        return std::getenv(name) != nullptr && *std::getenv(name) != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::cout << "[  SKIPPED ] no display: run this test through scripts/lib/with-display\n";
        return 0;
    }
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    return RUN_ALL_TESTS();
}
