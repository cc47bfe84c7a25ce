/*
 * Runs xprop and xwininfo on a window and picks numbers out of the text they print. The frame and
 * the Motif hints both come through xprop() and are read from what follows the first '=', a sign
 * that is absent when the property is not set. Each call starts new processes, so a result is a
 * snapshot.
 */
#include "tests/support/x11_props.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace qql::test {

QString xprop(WId window, const char* property) {
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)});
    // Empty when xprop could not start or took over 10 s. Its exit code is not looked at.
    return p.waitForFinished(10000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                                    : QString();
}

std::optional<OnScreen> onScreen(WId window) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return std::nullopt;
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // Takes the first match, with case counting, so "Width" does not hit the "Border width" line.
    // The sign is kept because a window partly off the screen has a negative place.
    const auto field = [&info](const char* name) -> std::optional<int> {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1: *(-?\\d+)").arg(QLatin1String(name)))
                .match(info);
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).toInt();
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y"),
               w = field("Width"), h = field("Height");
    if (!x || !y || !w || !h) return std::nullopt;
    OnScreen s{QRect(*x, *y, *w, *h), QMargins()};
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5": left, right, top, bottom
    const QString extents = xprop(window, "_NET_FRAME_EXTENTS");
    const QStringList e = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    // QMargins takes left, top, right, bottom, so the middle two change places: "1, 1, 20, 5"
    // becomes QMargins(1, 20, 1, 5). Without four values the frame stays zero and the client area
    // is still returned.
    if (extents.contains(QLatin1Char('=')) && e.size() == 4)
        s.frame = QMargins(e[0].trimmed().toInt(), e[2].trimmed().toInt(), e[1].trimmed().toInt(),
                           e[3].trimmed().toInt());
    return s;
}

std::optional<MotifHints> motifHints(WId window) {
    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x3, 0x7a, 0x0, 0x0"
    const QString out = xprop(window, "_MOTIF_WM_HINTS");
    const QStringList fields = out.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (!out.contains(QLatin1Char('=')) || fields.size() < 3) return std::nullopt;
    // Base 0 lets toUInt() read the 0x prefix: "0x7a" gives 122.
    const auto field = [&](int i) { return fields[i].trimmed().toUInt(nullptr, 0); };
    const unsigned flags = field(0), functions = field(1), decorations = field(2);
    MotifHints h;
    // Bit 1 of the flags says that the functions field counts. Without it all functions stay
    // allowed, as the defaults have it.
    if (flags & 1u) {
        const bool allBut = (functions & 1u) != 0;
        h.functionsAllBut = allBut;
        // Bit 1 of the functions turns the list round. With 0x3, resize (2) is listed and so taken
        // away, while move (4) is not listed and stays allowed.
        const auto allowed = [&](unsigned bit) { return ((functions & bit) != 0) != allBut; };
        h.resize = allowed(2);
        h.move = allowed(4);
        h.minimize = allowed(8);
        h.maximize = allowed(16);
        h.close = allowed(32);
    }
    if (flags & 2u) {
        h.decorationsGiven = true;
        const bool allBut = (decorations & 1u) != 0;
        // The same rule for decorations: 0x7a is 2 + 8 + 16 + 32 + 64 with bit 1 clear, so
        // everything is shown but the resize handles (4).
        const auto shown = [&](unsigned bit) { return ((decorations & bit) != 0) != allBut; };
        h.border = shown(2);
        h.resizeHandles = shown(4);
        h.title = shown(8);
        h.menu = shown(16);
        h.minimizeButton = shown(32);
        h.maximizeButton = shown(64);
    }
    return h;
}

}  // namespace qql::test
