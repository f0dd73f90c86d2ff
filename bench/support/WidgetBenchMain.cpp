// The main of the benchmarks of the main program's windows: they run offscreen inside one
// application that ends before the program does (a Qt application left to the exit handlers
// would be destroyed after parts of Qt it still needs), and the widget layer's application
// objects go before it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "vcl/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DoneApplication();
    return 0;
}
