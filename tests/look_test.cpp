// The XP look in-process on the offscreen platform: every pixel of the push buttons in each state,
// the caption, the edit box rings, repaints on every state change, controls created later; and
// the start-up notice with the order of notice, opener and main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/platform.h"
#include "app/shell.h"
#include "lookup/gbk.h"
#include "lookup/settings.h"
#include "tests/support/scoped_env.h"
#include "ui/controls.h"
#include "ui/xp_style.h"

namespace qql {
namespace {

// The button face every control under test gets, so that the colours derived from it are known.
constexpr QRgb kFace = qRgb(236, 233, 216);
// Ring 1 of every enabled state, square with its corner pixels; the disabled rows of the table use
// the three colours derived from the face instead.
constexpr QRgb kBorder = qRgb(55, 98, 6);

// The face is a system colour, the same in every state: a palette whose disabled group says
// otherwise must not change how a disabled control meets its window.
QPalette facePalette() {
    QPalette pal = QApplication::palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Window, QColor(kFace));
    pal.setColor(QPalette::Active, QPalette::Button, QColor(kFace));
    pal.setColor(QPalette::Inactive, QPalette::Button, QColor(kFace));
    // Deliberately far from the face. If the drawing took the button colour from the current
    // group, a disabled button's outer ring would come out (90, 90, 90) instead of (236, 233,
    // 216), and a border 32 darker than that would be (58, 58, 58).
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(90, 90, 90));
    return pal;
}

// Gives decimal channels in spite of its name: kBorder reads "(55, 98, 6)". The longest result,
// "(255, 255, 255)", is 15 characters and a NUL, so the buffer has room to spare.
std::string hex(QRgb c) {
    char s[32];
    std::snprintf(s, sizeof s, "(%d, %d, %d)", qRed(c), qGreen(c), qBlue(c));
    return s;
}

// Collects the pixels that are not what they should be; reports the first few.
class PixelCheck {
public:
    // Keeps a reference to the image, not a copy, so the image must outlive the check; a temporary
    // must not be passed.
    explicit PixelCheck(const QImage& img) : img_(img) {}
    // Alpha is forced to opaque here and on the wanted colour in expect(), so that two pixels are
    // compared by their red, green and blue alone, whatever the image's format puts in the top
    // byte.
    QRgb at(int x, int y) const { return img_.pixel(x, y) | 0xFF000000u; }
    void expect(int x, int y, QRgb want, const char* what) {
        if (at(x, y) == (want | 0xFF000000u)) return;
        // The texts stop at eight but the count goes on, so a button that is wrong all over still
        // gives a short report with the true extent of the damage.
        if (faults_.size() < 8)
            faults_.push_back(std::string(what) + " at " + std::to_string(x) + "," +
                              std::to_string(y) + ": " + hex(at(x, y)) + " instead of " +
                              hex(want));
        ++count_;
    }
    // For a failure that belongs to no single pixel, such as a gradient that turns back. It shares
    // the count and the limit of eight texts with expect().
    void fault(const std::string& f) {
        if (faults_.size() < 8) faults_.push_back(f);
        ++count_;
    }
    std::string report() const {
        std::string r = std::to_string(count_) + " wrong:";
        for (const std::string& f : faults_) r += "\n  " + f;
        return r;
    }
    int count() const { return count_; }

private:
    const QImage& img_;
    std::vector<std::string> faults_;
    int count_ = 0;
};

// Switches the XP look on once, before the first test of the suite, and nothing here switches it
// off again. The tests paint through QApplication::style(), so they depend on this set-up having
// replaced the style; the cast to XpStyle proves that it did.
class Look : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Pixel rules are in device pixels: nothing may scale them.
        for (const char* v : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"})
            ASSERT_TRUE(qEnvironmentVariableIsEmpty(v)) << v;
        ui::enableXpLook();
        ASSERT_NE(qobject_cast<ui::XpStyle*>(QApplication::style()), nullptr);
        ASSERT_EQ(qApp->devicePixelRatio(), 1.0);
    }
};

// ---------------------------------------------------------------------------------------------
// Push buttons, drawn through the application's style.

constexpr QStyle::State kEnabled = QStyle::State_Enabled;
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kHotTop = qRgb(255, 240, 207), kHotBottom = qRgb(229, 151, 0);
constexpr QRgb kNormalBottom = qRgb(226, 223, 214);
constexpr QRgb kFaceTop = qRgb(252, 252, 251), kFaceBottom = qRgb(236, 225, 201);
constexpr QRgb kPressed = qRgb(239, 227, 206);
constexpr QRgb kDisabledFill = qRgb(245, 244, 234);
// The face (236, 233, 216) darkened by 32, 21 and 17.
constexpr QRgb kDisabledBorder = qRgb(204, 201, 184);
constexpr QRgb kDisabledDiagonal = qRgb(215, 212, 195);
constexpr QRgb kDisabledBeside = qRgb(219, 216, 199);

// One row of the table. ring1 is the border line; the band covers rings 2 and 3, the face
// everything from ring 4 inwards, both as vertical gradients given by their first and last row.
// diagonal is the pixel two in both ways from a corner, such as (2, 2), and beside its two
// neighbours (2, 1) and (1, 2).
struct ButtonLook {
    const char* name;
    QStyle::State state;
    bool isDefault;
    QRgb ring1, bandTop, bandBottom, faceTop, faceBottom, diagonal, beside;
};

// The one table: what each state draws. The outer ring and the pixels one in from each corner
// are the face in every state.
const ButtonLook kButtonLooks[] = {
    {"normal", kEnabled, false, kBorder, kWhite, kNormalBottom, kFaceTop, kFaceBottom, kBorder,
     kBorder},
    {"hot", kEnabled | QStyle::State_MouseOver, false, kBorder, kHotTop, kHotBottom, kFaceTop,
     kFaceBottom, kBorder, kBorder},
    {"pressed", kEnabled | QStyle::State_Sunken, false, kBorder, kPressed, kPressed, kPressed,
     kPressed, kBorder, kBorder},
    {"focused", kEnabled | QStyle::State_HasFocus, false, kBorder, kHotTop, kHotBottom, kFaceTop,
     kFaceBottom, kBorder, kBorder},
    {"default", kEnabled, true, kBorder, kHotTop, kHotBottom, kFaceTop, kFaceBottom, kBorder,
     kBorder},
    {"disabled", QStyle::State_None, false, kDisabledBorder, kDisabledFill, kDisabledFill,
     kDisabledFill, kDisabledFill, kDisabledDiagonal, kDisabledBeside},
    // Pressed comes first, then hot, then focus or default.
    {"pressed, hot and focused",
     kEnabled | QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_HasFocus, true,
     kBorder, kPressed, kPressed, kPressed, kPressed, kBorder, kBorder},
    {"hot default", kEnabled | QStyle::State_MouseOver, true, kBorder, kHotTop, kHotBottom,
     kFaceTop, kFaceBottom, kBorder, kBorder},
    {"disabled default", QStyle::State_None, true, kDisabledBorder, kDisabledFill, kDisabledFill,
     kDisabledFill, kDisabledFill, kDisabledDiagonal, kDisabledBeside},
};

// The smallest sizes still leave a face inside four rings: at 24x10 the face has rows 4 and 5, at
// 12x40 it has columns 4 to 7. checkButton() samples column 4 and rows 4 to h - 5, so a size added
// here needs at least 9 pixels each way.
const QSize kButtonSizes[] = {{80, 18}, {168, 32}, {24, 10}, {12, 40}};

QStyleOptionButton buttonOption(QSize size, QStyle::State state, bool isDefault,
                                const QString& text = {}) {
    QStyleOptionButton o;
    o.rect = QRect(QPoint(0, 0), size);
    o.palette = facePalette();
    // A real widget's option carries the palette group that fits its state. Without this a
    // disabled option would keep the group of the copied palette, and the trap colour in
    // facePalette() would not be tried.
    o.palette.setCurrentColorGroup((state & QStyle::State_Enabled) ? QPalette::Active
                                                                   : QPalette::Disabled);
    o.state = state;
    o.features = isDefault ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    o.text = text;
    return o;
}

QImage paintButton(const QStyleOptionButton& o, const QFont& font = QFont()) {
    QImage img(o.rect.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);  // anything left unpainted shows
    QPainter p(&img);
    p.setFont(font);
    // No widget is passed, so the style has to draw from the option and the painter's font alone.
    // Whatever it needs must therefore be set in buttonOption() or on the painter.
    QApplication::style()->drawControl(QStyle::CE_PushButton, &o, &p, nullptr);
    return img;
}

// Ring n: the pixels exactly n in from the nearest edge.
int ringOf(int x, int y, QSize s) {
    // In an 80x18 button (3, 9) gives min(3, 9, 76, 8) = 3, and (40, 16) gives min(40, 16, 39, 1)
    // = 1. Ring 0 is the outermost line of pixels.
    return std::min({x, y, s.width() - 1 - x, s.height() - 1 - y});
}

enum class Corner { None, OneIn, Diagonal, Beside };
// Folds the four corners onto one by measuring from the nearer edge each way: in 80x18 the pixel
// (77, 15) has dx = 2 and dy = 2 and is Diagonal, just as (2, 2) is. The very corner (0, 0) counts
// as None, since ring 0 already covers it.
Corner cornerOf(int x, int y, QSize s) {
    const int dx = std::min(x, s.width() - 1 - x), dy = std::min(y, s.height() - 1 - y);
    if (dx == 1 && dy == 1) return Corner::OneIn;
    if (dx == 2 && dy == 2) return Corner::Diagonal;
    if ((dx == 2 && dy == 1) || (dx == 1 && dy == 2)) return Corner::Beside;
    return Corner::None;
}

// Each channel goes from the first sample to the last without turning back.
bool monotone(const std::vector<QRgb>& samples) {
    using Channel = int (*)(QRgb);
    const Channel channels[] = {[](QRgb c) { return qRed(c); }, [](QRgb c) { return qGreen(c); },
                                [](QRgb c) { return qBlue(c); }};
    for (const Channel channel : channels) {
        // The sign of the whole way, first to last, is the direction that each step must keep.
        // Needs at least one sample, because front() and back() of an empty vector are undefined.
        const int dir = channel(samples.back()) - channel(samples.front());
        for (std::size_t i = 1; i < samples.size(); ++i) {
            const int step = channel(samples[i]) - channel(samples[i - 1]);
            // Equal neighbours pass, as a long gradient repeats values. From 255 down to 226 dir
            // is -29, so a step of +1 gives -29 and fails. A channel with equal ends must not move
            // at all, which is what keeps the flat pressed and disabled fills flat.
            if ((dir == 0 && step != 0) || step * dir < 0) return false;
        }
    }
    return true;
}

// Every pixel of a button without caption and without focus rectangle.
void checkButton(const QImage& img, const ButtonLook& look, PixelCheck& check) {
    // Works in two stages. The end rows of band and face are compared with the table and the rows
    // between them only need to run straight from one end to the other; then each pixel is
    // compared with its fixed colour or with its own row's sample. Together this pins the whole
    // button without fixing how the gradient rounds.
    const QSize s = img.size();
    const int w = s.width(), h = s.height();
    // A band row is uniform across its width; sampled off the corner pixels.
    const auto bandSample = [&](int y) { return check.at(y == 2 || y == h - 3 ? 3 : 2, y); };
    std::vector<QRgb> band, face;
    // The band rows run over the full height inside ring 1, 2 to 15 for a height of 18, because
    // rings 2 and 3 also pass down the left and right of the face. The face rows are 4 to 13
    // there.
    for (int y = 2; y <= h - 3; ++y) band.push_back(bandSample(y));
    for (int y = 4; y <= h - 5; ++y) face.push_back(check.at(4, y));
    check.expect(3, 2, look.bandTop, "first band row");
    check.expect(3, h - 3, look.bandBottom, "last band row");
    check.expect(4, 4, look.faceTop, "first face row");
    check.expect(4, h - 5, look.faceBottom, "last face row");
    if (!monotone(band)) check.fault("band rows are no straight gradient");
    if (!monotone(face)) check.fault("face rows are no straight gradient");

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ring = ringOf(x, y, s);
            // Corners are settled before rings, since their pixels lie on rings 1 and 2 but have
            // colours of their own. The continue statements go on to the next x; only None falls
            // through to the ring rules below.
            switch (cornerOf(x, y, s)) {
                case Corner::OneIn:
                    check.expect(x, y, kFace, "corner one in");
                    continue;
                case Corner::Diagonal:
                    check.expect(x, y, look.diagonal, "corner two in");
                    continue;
                case Corner::Beside:
                    check.expect(x, y, look.beside, "beside the corner");
                    continue;
                case Corner::None:
                    break;
            }
            if (ring == 0)
                check.expect(x, y, kFace, "outer ring");
            else if (ring == 1)
                check.expect(x, y, look.ring1, "ring 1");
            else if (ring < 4)
                check.expect(x, y, bandSample(y), "band row");
            else
                check.expect(x, y, check.at(4, y), "face row");
        }
    }
}

TEST_F(Look, ButtonsInEveryStateAndSizeFollowTheTable) {
    for (const QSize size : kButtonSizes) {
        for (const ButtonLook& look : kButtonLooks) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const QStyleOptionButton o = buttonOption(size, look.state, look.isDefault);
            const QImage img = paintButton(o);
            ASSERT_EQ(img.devicePixelRatio(), 1.0);
            // Focus dots break up the uniform rows that checkButton() relies on, so a state with
            // focus cannot go through it directly and is compared with its undotted twin instead.
            if (!(look.state & QStyle::State_HasFocus)) {
                PixelCheck check(img);
                checkButton(img, look, check);
                EXPECT_EQ(check.count(), 0) << check.report();
                continue;
            }
            // A focused button is the same button with the focus rectangle: every other pixel of
            // ring 3 inverted. Its gradients are those of the default button.
            const QImage plain =
                paintButton(buttonOption(size, look.state & ~QStyle::State_HasFocus, true));
            // The plain button is drawn without focus but as default, and is still held to the
            // focused row of the table: focus and default share the hot band. In the row that is
            // also pressed, the pressed fill wins either way.
            PixelCheck plainCheck(plain);
            checkButton(plain, look, plainCheck);
            EXPECT_EQ(plainCheck.count(), 0) << plainCheck.report();
            PixelCheck check(img);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    // The dots are expected as the inverse of whatever lies under them, so the
                    // same rule serves every fill: (255, 240, 207) becomes (0, 15, 48). The alpha
                    // byte is left out of the inversion.
                    const QRgb under = plain.pixel(x, y) | 0xFF000000u;
                    // Parity is counted from the button's own top left: on ring 3 the pixel (3, 3)
                    // is a dot, (4, 3) is not and (5, 3) is again.
                    const bool dot = ringOf(x, y, size) == 3 && (x + y) % 2 == 0;
                    check.expect(x, y, dot ? under ^ 0x00FFFFFFu : under,
                                 dot ? "focus dot" : "no dot");
                }
            }
            EXPECT_EQ(check.count(), 0) << check.report();
        }
    }
}

// None of these sizes leaves a face inside four rings, so the table cannot be applied. What is
// asked for is that painting copes with overlapping rings and a caption without room, and leaves
// no magenta showing.
TEST_F(Look, ButtonsTooSmallForTheirRingsStillDrawEveryPixel) {
    for (const QSize size : {QSize(1, 1), QSize(2, 7), QSize(3, 3), QSize(5, 5), QSize(8, 8)}) {
        for (const ButtonLook& look : kButtonLooks) {
            const QImage img =
                paintButton(buttonOption(size, look.state, look.isDefault, "Wide caption"));
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_NE(img.pixel(x, y), QColor(Qt::magenta).rgb()) << look.name;
        }
    }
}

TEST_F(Look, OnAScaledScreenEachPixelBecomesABlock) {
    // With focus the button has dots that alternate from pixel to pixel, so any smoothing or shift
    // in the enlargement shows up at once.
    const QStyleOptionButton o = buttonOption({80, 18}, kEnabled | QStyle::State_HasFocus, false);
    const QImage one = ui::renderXpButton(o, QFont(), 1);
    const QImage two = ui::renderXpButton(o, QFont(), 2);
    ASSERT_EQ(two.size(), QSize(160, 36));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(two.pixel(x, y), one.pixel(x / 2, y / 2)) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// The caption.

// Pixels that differ between the button with and without its caption.
QRect inkOf(const QStyleOptionButton& o, const QFont& font, QRgb* colour = nullptr) {
    // Only the text is cleared; state, size and palette stay as they are, so background, rings and
    // focus dots cancel out in the comparison and what remains is the caption.
    QStyleOptionButton bare = o;
    bare.text.clear();
    const QImage with = paintButton(o, font), without = paintButton(bare, font);
    QRect ink;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            // Uniting with a null rectangle gives the other one, so the first inked pixel starts
            // the box. With no ink at all the result stays invalid, which callers can test with
            // isValid().
            ink |= QRect(x, y, 1, 1);
            if (colour != nullptr) *colour = with.pixel(x, y) | 0xFF000000u;
        }
    }
    return ink;
}

// Unsmoothed, so that every caption pixel is the caption colour itself.
QFont sharpFont(int pixelSize = 12) {
    QFont f;
    // A size in pixels, not points, keeps the letters the same whatever the screen's resolution,
    // as the limits in these tests are in pixels.
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

TEST_F(Look, CaptionIsCentredInTheFontAndColourOfTheState) {
    const QFont font = sharpFont();
    for (const ButtonLook& look : kButtonLooks) {
        SCOPED_TRACE(look.name);
        const QStyleOptionButton o = buttonOption({80, 18}, look.state, look.isDefault, "HHxHH");
        QStyleOptionButton bare = o;
        bare.text.clear();
        const QImage with = paintButton(o, font), without = paintButton(bare, font);
        const bool enabled = (look.state & QStyle::State_Enabled) != 0;
        const QRgb want = enabled ? qRgb(0, 0, 0) : qRgb(165, 162, 148);
        // Counted so that a caption that is not drawn at all fails: the checks inside the loop run
        // only for pixels that differ and would pass with none.
        int inked = 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (with.pixel(x, y) == without.pixel(x, y)) continue;
                ++inked;
                ASSERT_EQ(with.pixel(x, y) | 0xFF000000u, want) << x << "," << y;
                // Never over the border rings.
                ASSERT_GE(ringOf(x, y, QSize(80, 18)), 2) << x << "," << y;
            }
        }
        EXPECT_GT(inked, 20);
    }

    // Centred across the face, and a taller button moves it down by half the difference.
    const QRect low = inkOf(buttonOption({80, 18}, kEnabled, false, "HHxHH"), font);
    const QRect tall = inkOf(buttonOption({80, 40}, kEnabled, false, "HHxHH"), font);
    // The face of an 80 pixel wide button covers columns 4 to 75, so these are the margins left
    // and right of the ink. They may differ by one, as an odd remainder cannot be split evenly.
    EXPECT_LE(std::abs((low.left() - 4) - (75 - low.right())), 1)
        << low.left() << " " << low.right();
    EXPECT_EQ(tall.size(), low.size());
    // The height grows from 18 to 40, and half of the 22 added pixels is 11.
    EXPECT_NEAR(tall.top() - low.top(), 11, 1);
    // In the control's font: a bigger font makes bigger letters.
    EXPECT_GT(inkOf(buttonOption({80, 40}, kEnabled, false, "HHxHH"), sharpFont(20)).height(),
              tall.height() + 3);
}

TEST_F(Look, PressedCaptionMovesOnePixelRightAndDown) {
    const QFont font = sharpFont();
    const QRect up = inkOf(buttonOption({80, 18}, kEnabled, false, "HHxHH"), font);
    const QRect down =
        inkOf(buttonOption({80, 18}, kEnabled | QStyle::State_Sunken, false, "HHxHH"), font);
    // Comparing whole rectangles checks the shift and also that the ink keeps its size, so a
    // caption that is clipped when it moves fails too.
    EXPECT_EQ(down, up.translated(1, 1));
}

TEST_F(Look, CaptionWiderThanTheFaceWrapsByCharacters) {
    const QFont font = sharpFont();
    // Without a space there is no word boundary to break at, so only wrapping between characters
    // can bring this into the narrow face.
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The wide button gives the unwrapped line as a measure for the other one: its width proves
    // that wrapping is needed, its height tells one line from two.
    const QRect oneLine = inkOf(buttonOption({400, 60}, kEnabled, false, text), font);
    const QRect wrapped = inkOf(buttonOption({60, 60}, kEnabled, false, text), font);
    ASSERT_TRUE(oneLine.isValid() && wrapped.isValid());
    EXPECT_GT(oneLine.width(), 52);  // it does not fit the 52 pixels of the narrow face
    EXPECT_GE(wrapped.left(), 4);
    EXPECT_LE(wrapped.right(), 55);
    EXPECT_GE(wrapped.height(), 2 * oneLine.height());  // no spaces, yet more than one line
    EXPECT_LE(std::abs((wrapped.top() - 4) - (55 - wrapped.bottom())), 1);  // centred as a block
}

TEST_F(Look, AmpersandMarksAMnemonicAndIsNotDrawn) {
    const QFont font = sharpFont();
    const QRect plain = inkOf(buttonOption({80, 18}, kEnabled, false, "Hx"), font);
    const QRect marked = inkOf(buttonOption({80, 18}, kEnabled, false, "&Hx"), font);
    // No "&" drawn (it would add a letter's width), but the H underlined.
    EXPECT_EQ(marked.top(), plain.top());
    EXPECT_LE(marked.width(), plain.width() + 2);
    // Neither letter reaches below the baseline, so ink lower than in the plain caption can only
    // be the underline.
    EXPECT_GT(marked.bottom(), plain.bottom());
}

// ---------------------------------------------------------------------------------------------
// Real controls: the tool's own, created after the look was switched on.

const ui::ControlDef& controlDef(WindowId window, std::string_view name) {
    for (const ui::ControlDef& c : ui::windowDef(window).controls)
        if (c.name == name) return c;
    // Throwing fails the running test by name of the cause, where returning a reference would need
    // some control to refer to.
    throw std::runtime_error("no such control");
}

// A window in the face colour, as the tool's windows are.
struct Host {
    QWidget window;
    Host() {
        window.setPalette(facePalette());
        window.setAutoFillBackground(true);
        window.resize(600, 420);
    }
    QWidget* add(WindowId w, std::string_view name) {
        QWidget* c = ui::createControl(controlDef(w, name), &window);
        // A control added to a window that is already visible would otherwise stay hidden. The
        // host window itself is not shown here; tests that need focus or the screen show it
        // themselves.
        c->show();
        return c;
    }
};

TEST_F(Look, ButtonsCreatedLaterAreDrawnInTheLookAndLabelsKeepTheirOwn) {
    Host host;
    // The fortune window's button, 168 x 32, long after the look went on.
    auto* button = qobject_cast<QPushButton*>(host.add(WindowId::Fortune, "按钮1"));
    ASSERT_NE(button, nullptr);
    // Qt repaints a widget when the mouse enters or leaves only if this attribute is set; without
    // it the hot state would be stale on the screen.
    EXPECT_TRUE(button->testAttribute(Qt::WA_Hover));
    const QImage shot = button->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(168, 32));
    ASSERT_EQ(shot.devicePixelRatio(), 1.0);
    PixelCheck check(shot);
    // Five samples for a height of 32: rows 0 and 1 for the rings, row 2 as the first band row and
    // row 29, which is 32 - 3, as the last. x = 84 is the middle, away from the corners.
    check.expect(0, 0, kFace, "outer ring");
    check.expect(1, 1, kFace, "corner one in");
    check.expect(84, 1, kBorder, "ring 1");
    check.expect(84, 2, kWhite, "first band row");
    check.expect(84, 29, kNormalBottom, "last band row");
    EXPECT_EQ(check.count(), 0) << check.report();
    // Through the widget exactly as through the style.
    QStyleOptionButton o = buttonOption({168, 32}, kEnabled, false, button->text());
    // QImage's comparison also takes the pixel format into account, and grab() need not give the
    // RGB32 that paintButton() uses, hence the conversion.
    EXPECT_EQ(shot, paintButton(o, button->font()).convertToFormat(shot.format()));

    // A label is still a flat fill of its colour: yellow, no rings.
    QWidget* label = host.add(WindowId::Fortune, "标签2");
    const QImage l = label->grab().toImage();
    for (const QPoint p : {QPoint(183, 0), QPoint(182, 1), QPoint(170, 8), QPoint(183, 15)})
        EXPECT_EQ(l.pixel(p) | 0xFF000000u, qRgb(255, 255, 0)) << p.x() << "," << p.y();
}

// outer is the expected colour of ring 0 and inner that of ring 1. The cases show the rule: outer
// depends on enabled alone, while inner is white only for a box that is both enabled and writable.
struct EditCase {
    const char* name;
    bool enabled, readOnly;
    QRgb outer, inner;
};

TEST_F(Look, EditBoxRingsReplaceTheSunkenEdge) {
    const EditCase cases[] = {
        {"enabled", true, false, qRgb(164, 185, 127), kWhite},
        {"read-only", true, true, qRgb(164, 185, 127), kFace},
        {"disabled", false, false, kDisabledBorder, kFace},
        {"disabled read-only", false, true, kDisabledBorder, kFace},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        auto* box = qobject_cast<QLineEdit*>(host.add(WindowId::Main, "编辑框1"));
        ASSERT_NE(box, nullptr);
        box->setEnabled(c.enabled);
        box->setReadOnly(c.readOnly);
        const QImage img = box->grab().toImage();
        ASSERT_EQ(img.size(), QSize(88, 16));
        PixelCheck check(img);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 88; ++x) {
                // Rings 2 and further in are left out on purpose of the comparison: that area
                // belongs to the text.
                const int ring = ringOf(x, y, img.size());
                if (ring == 0) check.expect(x, y, c.outer, "outer ring");
                if (ring == 1) check.expect(x, y, c.inner, "inner ring");
            }
        }
        EXPECT_EQ(check.count(), 0) << check.report();
    }
}

TEST_F(Look, EditBoxTextAndSelectionStayInsideTheRings) {
    Host host;
    auto* box = qobject_cast<QLineEdit*>(host.add(WindowId::Main, "编辑框1"));
    host.window.show();
    host.window.activateWindow();
    // Focus can only arrive in an active window, and the highlight colour looked up below depends
    // on the palette group in force, so both waits must succeed before the picture is taken.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));
    // A long text selected from end to end pushes the selection's fill against the edges of the
    // text area, where any spill over the rings would show.
    box->setText(QStringLiteral("88888888888888888888888888"));
    box->selectAll();
    const QImage img = box->grab().toImage();
    PixelCheck check(img);
    // Guards the ring checks against passing for nothing: they would also hold if no selection
    // were painted.
    bool selectionShows = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 88; ++x) {
            const int ring = ringOf(x, y, img.size());
            if (ring == 0)
                check.expect(x, y, qRgb(164, 185, 127), "outer ring");
            else if (ring == 1)
                check.expect(x, y, kWhite, "inner ring");
            else if ((img.pixel(x, y) | 0xFF000000u) ==
                     box->palette().color(QPalette::Highlight).rgb())
                selectionShows = true;
        }
    }
    EXPECT_EQ(check.count(), 0) << check.report();
    EXPECT_TRUE(selectionShows);
}

// ---------------------------------------------------------------------------------------------
// Every state change repaints: what reaches the window's backing store shows the new state.

QRgb onScreen(QWidget* w, QPoint p) {
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, p);
    // Reads what has already been painted. QWidget::grab() would render the widget afresh and so
    // hide a repaint that never happened.
    const QImage shot = top->screen()->grabWindow(top->winId(), at.x(), at.y(), 1, 1).toImage();
    // Zero stands for a failed grab. It cannot be mistaken for a colour, because the colours
    // compared with it have an alpha of 255.
    return shot.isNull() ? 0 : shot.pixel(0, 0) | 0xFF000000u;
}

TEST_F(Look, EveryStateChangeRepaintsTheButton) {
    Host host;
    // Both buttons are children of the host's window, which deletes them.
    auto* button = new QPushButton(QStringLiteral("B"), &host.window);
    button->setGeometry(20, 20, 80, 18);
    // A second place for the focus, so that the button under test can lose it while the window
    // stays active.
    auto* other = new QPushButton(QStringLiteral("O"), &host.window);
    other->setGeometry(20, 100, 80, 18);
    host.window.show();
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    other->setFocus();
    // Row 2 is the first band row, the one place where normal, hot, pressed and disabled all
    // differ; x = 40 is clear of the corners.
    const QPoint bandTop(40, 2);
    // Inside the 600x420 window but off both buttons, so moving here makes the mouse leave the
    // button without leaving the window.
    const QPoint away(300, 300);
    // QTRY_* would report to QtTest, not to gtest: wait for the condition, then check it.
    const auto shows = [&](QRgb band) {
        (void)QTest::qWaitFor([&] { return onScreen(button, bandTop) == band; }, 5000);
        // Reads the pixel once more after the wait, so that a timeout reports the colour actually
        // on the screen.
        return hex(onScreen(button, bandTop));
    };
    EXPECT_EQ(shows(kWhite), hex(kWhite));

    // The steps share one button and build on each other. Default, focus and hover all give the
    // same band, so each has to be undone before the next begins; otherwise a missing repaint
    // would go unnoticed.
    struct Step {
        const char* what;
        std::function<void()> act;
        QRgb band;
    } steps[] = {
        {"made default", [&] { button->setDefault(true); }, kHotTop},
        {"no longer default", [&] { button->setDefault(false); }, kWhite},
        {"focus in", [&] { button->setFocus(); }, kHotTop},
        {"focus out", [&] { other->setFocus(); }, kWhite},
        {"mouse enters", [&] { QTest::mouseMove(button, QPoint(40, 9)); }, kHotTop},
        {"mouse leaves", [&] { QTest::mouseMove(&host.window, away); }, kWhite},
        {"pressed", [&] { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 9)); },
         kPressed},
        {"released, still under the mouse",
         [&] { QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 9)); }, kHotTop},
        {"mouse gone again",
         [&] {
             // Pressing may also have given the button the focus, which alone keeps the band hot.
             // Moving the mouse away is not enough to bring back white, so the focus goes to the
             // other button as well.
             QTest::mouseMove(&host.window, away);
             other->setFocus();
         },
         kWhite},
        {"disabled", [&] { button->setEnabled(false); }, kDisabledFill},
        {"enabled", [&] { button->setEnabled(true); }, kWhite},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(shows(s.band), hex(s.band));
    }
}

// ---------------------------------------------------------------------------------------------
// The start-up notice, through the real shell, the real created event and the real box.

QString noticeText() {
    const std::string_view site = settings::get(settings::Key::MakerSite);
    return QStringLiteral("本软件由 青禾软件站 制作 网址：http://") +
           QString::fromUtf8(site.data(), static_cast<qsizetype>(site.size()));
}

// The shell with a log of what the created event does, in order.
class LoggingShell : public app::Shell {
public:
    std::vector<std::string> log;
    void enableXpLook() override {
        // The base class acts first here, so the entry tells whether the style is in place
        // afterwards, not merely that it was asked for.
        Shell::enableXpLook();
        log.push_back(qobject_cast<ui::XpStyle*>(QApplication::style()) ? "look on" : "no look");
    }
    void showNotice(std::string_view caption, std::string_view text) override {
        // Entries before and after the call bracket the time the notice is up. "notice up" can
        // only land between them if the base call does not return until the notice is dismissed.
        log.push_back("notice");
        Shell::showNotice(caption, text);
        log.push_back("notice gone");
    }
    void openAddress(const Text& address) override {
        log.push_back("open " + std::string(address));
        Shell::openAddress(address);
    }
};

// Logs the main window's first show.
class ShowWatch : public QObject {
public:
    // Filters events for the whole application, because the main window does not exist yet when
    // the watch is made. It writes to the shell's log by reference, so it must be destroyed before
    // the shell.
    explicit ShowWatch(std::vector<std::string>& log) : log_(log) {
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto* w = qobject_cast<ui::ToolWindow*>(o);
        // Each show of the main window adds an entry, so a second one would also break the
        // expected order.
        if (e->type() == QEvent::Show && w != nullptr && w->def().id == WindowId::Main)
            log_.push_back("main shown");
        // False lets the event continue to its receiver; the watch only listens.
        return false;
    }

private:
    std::vector<std::string>& log_;
};

// Calls `then` once with the notice, as soon as it is up.
void whenNoticeIsUp(QObject* context, std::function<void(QMessageBox&)> then) {
    // Polling is needed because the caller is stuck inside load() while the notice is up; the
    // timer fires from the event loop that the notice runs. Timer and connection end with the
    // context, even if no notice ever comes.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, then] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible()) continue;
            // Stopped before the callback, which may itself process events: a further tick would
            // otherwise call it a second time for the same box.
            poll->stop();
            then(*box);
            // The callback may have dismissed the box, so the list of windows is not walked any
            // further.
            return;
        }
    });
    poll->start(10);
}

struct Dismissal {
    const char* how;
    std::function<void(QMessageBox&)> act;
};

void pressKey(QMessageBox& box, Qt::Key key) {
    // A key goes to the focused child, as it would from a keyboard; the box itself takes it if no
    // child has the focus yet.
    QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(target, key);
}

TEST_F(Look, NoticeComesFirstThenTheMakersPageThenTheMainWindow) {
    app::loadQtChinese();  // as start-up does
    const Dismissal ways[] = {
        {"OK", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }},
        {"Enter", [](QMessageBox& b) { pressKey(b, Qt::Key_Return); }},
        {"Esc", [](QMessageBox& b) { pressKey(b, Qt::Key_Escape); }},
        {"close box", [](QMessageBox& b) { b.close(); }},
    };
    for (const Dismissal& way : ways) {
        SCOPED_TRACE(way.how);
        // A new directory for each way, so that a record left by the previous round can neither
        // satisfy the final check nor break the one that nothing has been opened yet.
        QTemporaryDir dir;
        const QString opened = dir.filePath(QStringLiteral("opened"));
        const test::ScopedEnv recordTo("QQLOOKUP_TEST_OPENED", opened.toStdString());

        // Another window of the tool, up before the notice: the notice must block it.
        QWidget other;
        other.resize(50, 50);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        struct BlockWatch : QObject {
            bool blocked = false;
            bool eventFilter(QObject*, QEvent* e) override {
                // Qt sends this event to a window when a modal one starts to block it, which shows
                // the effect of the modality and not just the flag on the box.
                if (e->type() == QEvent::WindowBlocked) blocked = true;
                return false;
            }
        } blockWatch;
        other.installEventFilter(&blockWatch);

        LoggingShell shell;
        // Declared after the shell, whose log it refers to, so that it goes first at the end of
        // the round, and before load(), so that it does not miss the main window's show.
        ShowWatch watch(shell.log);
        QObject context;
        bool seen = false;
        // Set up before load(), which returns only after the notice is gone. The callback runs
        // within that call, so the locals it captures by reference are still alive.
        whenNoticeIsUp(&context, [&](QMessageBox& box) {
            seen = true;
            shell.log.push_back("notice up");
            ui::ToolWindow* main = shell.window(WindowId::Main);
            // The main window already exists while its created event is running, but must not be
            // visible yet.
            EXPECT_TRUE(main != nullptr && !main->isVisible());
            EXPECT_FALSE(QFile::exists(opened));
            EXPECT_EQ(box.windowTitle(), QStringLiteral("信息："));
            EXPECT_EQ(box.text(), noticeText());
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
            EXPECT_TRUE(box.iconPixmap().isNull());
            EXPECT_EQ(box.buttons().size(), 1);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            // With no parent, the box has no owner window to be tied to; it takes application
            // modality to block the tool's other windows.
            EXPECT_EQ(box.parentWidget(), nullptr);
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(QApplication::activeModalWidget(), &box);
            EXPECT_TRUE(blockWatch.blocked);
            // Its text on one line, whole, in the font it is shown in; its button's caption, in
            // Qt's Chinese, inside the button's face.
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text() != noticeText()) continue;
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                          label->contentsRect().width());
            }
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            EXPECT_EQ(ok->text(), QStringLiteral("确定"));
            // The face begins four pixels in from each side, which takes 8 off the button's width.
            EXPECT_LE(QFontMetrics(ok->font()).horizontalAdvance(ok->text()), ok->width() - 8);
            // Its OK button is drawn in the look too.
            const QImage okShot = ok->grab().toImage();
            EXPECT_EQ(okShot.pixel(okShot.width() / 2, 1) | 0xFF000000u, kBorder);
            EXPECT_EQ(okShot.pixel(1, 1), ok->palette().color(QPalette::Button).rgb());
            // Not dismissed by then: end it anyway so that the test goes on.
            QTimer::singleShot(15000, &box, [b = QPointer<QMessageBox>(&box)] {
                // The guarded pointer covers a box destroyed in the meantime, and the visibility
                // test one that was dismissed in time.
                if (b && b->isVisible()) {
                    ADD_FAILURE() << "the notice was not dismissed";
                    b->done(0);
                }
            });
            // Comes last, as the box may be finished by it; the checks above need it still up.
            way.act(box);
        });
        ASSERT_EQ(shell.load(ui::windowDef(WindowId::Main)), app::LoadResult::Shown);
        EXPECT_TRUE(seen);
        const std::string site = "http://" + std::string(settings::get(settings::Key::MakerSite));
        const std::vector<std::string> order = {"look on",     "notice",       "notice up",
                                                "notice gone", "open " + site, "main shown"};
        // Comparing the whole list also catches entries that are repeated or extra, not just a
        // wrong order.
        EXPECT_EQ(shell.log, order);
        EXPECT_TRUE(shell.window(WindowId::Main)->isVisible());
        // The recording opener was handed exactly the maker's address.
        const auto record = [&opened] {
            QFile f(opened);
            // A file that is not there yet reads as empty text, which lets the wait below go on
            // polling until the opener has written it.
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString want = QString::fromStdString(site + "\n");
        (void)QTest::qWaitFor([&] { return record() == want; }, 10000);
        // Read again after the wait, so that a timeout shows what was recorded, if anything.
        EXPECT_EQ(record(), want);
    }
}

}  // namespace
}  // namespace qql
