#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    // Printing benchmarks draw text off screen and the product grid lays out widgets: both need the
    // GUI layer but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
