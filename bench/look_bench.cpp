// Painting the main window's 80 x 18 button 按钮1 in the XP look against Qt's Fusion style painting
// the same button, each as a paint event would: a painter begun on the target, the button drawn,
// the painter ended. Prints the ratio with its goal beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ui/controls.h"
#include "ui/xp_style.h"

namespace {

struct Subject {
    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    QStyleOptionButton option;
};

Subject& subject() {
    static Subject s = [] {
        Subject n;
        n.window = std::make_unique<QWidget>();
        for (const qql::ui::ControlDef& c : qql::ui::windowDef(qql::WindowId::Main).controls)
            if (c.name == "按钮1")
                n.button = qobject_cast<QPushButton*>(qql::ui::createControl(c, n.window.get()));
        n.option.initFrom(n.button);
        n.option.text = n.button->text();
        n.option.state |= QStyle::State_Raised;
        return n;
    }();
    return s;
}

void paintWith(benchmark::State& state, QStyle& style) {
    Subject& s = subject();
    QImage target(s.button->size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&target);
        p.setFont(s.button->font());
        style.drawControl(QStyle::CE_PushButton, &s.option, &p, s.button);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_XpLook(benchmark::State& state) {
    static qql::ui::XpStyle style;
    paintWith(state, style);
}

void BM_Fusion(benchmark::State& state) {
    static const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    paintWith(state, *style);
}

BENCHMARK(BM_XpLook)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Fusion)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median time per iteration of each benchmark.
class Medians : public benchmark::ConsoleReporter {
public:
    // Without colours, so that the figure line below stays plain text.
    Medians() : ConsoleReporter(OO_None) {}
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                ns[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    const double look = medians.ns["BM_XpLook"], fusion = medians.ns["BM_Fusion"];
    if (look <= 0 || fusion <= 0) return 1;
    constexpr double kGoal = 2.0;
    const double ratio = look / fusion;
    std::printf("%-58s %7.2f us vs %7.2f us  ratio %.2f  goal <= %.2f %s\n",
                "look: paint an 80 x 18 button, XP look vs Fusion", look / 1000, fusion / 1000,
                ratio, kGoal, ratio <= kGoal ? "" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
