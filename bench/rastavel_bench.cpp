/*
 * Registers Google Benchmark cases for the conversion engine and for the real window, and runs
 * them under a reporter that compares two of them. Most cases build their engine through
 * engineWithPhoto, so they start from the same decoded photo at 60 percent saturation. sliderStep
 * and loadLargeJpeg instead write a generated photo to a temporary folder and read it back. main
 * must create the QApplication before any benchmark runs, because sliderStep builds a MainWindow.
 */
#include "gr9engine.h"
#include "palettematcher.h"
#include "mainwindow.h"
#include "pictureloading.h"
#include "ratioreporter.h"
#include "testpicture.h"
#include "windowdriver.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Gr9Engine> engineWithPhoto()
{
    // Decoded on the first call only; later cases reuse the same vector, so decoding never falls
    // inside a timed loop.
    static const QVector<QRgb> photo = decodedTestPhotoPixels();
    auto engine = std::make_unique<Gr9Engine>();
    // loadPicture copies PixelCount pixels and converts them, so the photo must hold at least that
    // many.
    engine->loadPicture(photo.constData());
    // Sixty percent becomes setSaturation(0.6), the same level Gr9Palette starts with, so the
    // match palette rebuilt here matches the one loadPicture converted with.
    engine->setSaturationPercent(60);
    return engine;
}

void convert(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    for (auto _ : state) {
        engine->convert();
        // Marks the output as used, so the compiler cannot drop the conversion as dead work.
        benchmark::DoNotOptimize(engine->outputCells);
    }
}

void convertWithPlainScan(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    for (auto _ : state) {
        // The same conversion with the plain scan; RatioReporter divides its median time by
        // convert's.
        engine->convertReference();
        benchmark::DoNotOptimize(engine->outputCells);
    }
}

// The search alone, with each instruction set this processor has, over the
// photo's 19,200 cell colours.
void nearestEntries(benchmark::State &state)
{
    // The argument is the Kernel value passed by one of the Arg calls in this case's registration.
    const auto kernel = PaletteMatcher::Kernel(state.range(0));
    // Skipping reports the kernel as an error instead of running instructions the processor cannot
    // execute.
    if (!PaletteMatcher::runsHere(kernel)) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    const auto engine = engineWithPhoto();
    const auto matcher = std::make_unique<PaletteMatcher>();
    matcher->setPalette(engine->matchPalette);
    for (auto _ : state)
        for (QRgb colour : engine->cellColours)
            benchmark::DoNotOptimize(matcher->nearestIndex(colour, kernel));
}

// Drags the saturation slider of the real window back and forth over its
// whole range, one value at a time, with a photo loaded and the "Output"
// preview shown. Each step is the slider's own slot: the new saturation, a
// conversion, the preview drawn into the window's image and the pixmap made
// from it. The median step is reported beside Google Benchmark's mean.
void sliderStep(benchmark::State &state)
{
    // The folder and the JPEG inside it are removed when this function returns.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    MainWindow window;
    // Loads through the window's own dialog, so the slider below acts on a picture that went
    // through the user's path.
    if (!writeFile(path, encodeJpeg(makeTestPhoto(320, 240))) || !loadThroughDialog(window, path)) {
        state.SkipWithError("the photo could not be loaded");
        return;
    }
    clickButton(window, "radioButton_4");
    auto *slider = widgetNamed<QSlider>(window, "horizontalSlider");
    int step = 1;
    std::vector<double> stepTimes;
    for (auto _ : state) {
        // Bounces at either end: at the maximum with step 1 the next value would be too high, so
        // step becomes -1 and the slider walks back down.
        if (slider->value() + step < slider->minimum() || slider->value() + step > slider->maximum())
            step = -step;
        // Only setValue is timed; the bounce check above stays outside the measurement.
        const auto start = std::chrono::steady_clock::now();
        slider->setValue(slider->value() + step);
        stepTimes.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // A partial sort is enough to put the middle element in place; with an even count this takes
    // the upper of the two middle times.
    std::nth_element(stepTimes.begin(), stepTimes.begin() + stepTimes.size() / 2, stepTimes.end());
    state.counters["median_us"] = stepTimes[stepTimes.size() / 2];
}

void writeAsm(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    // Converted once outside the loop, so only the writing is measured.
    engine->convert();
    for (auto _ : state) {
        // A fresh array each iteration keeps the listing from growing across iterations.
        QByteArray listing;
        QBuffer buffer(&listing);
        buffer.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&buffer);
        engine->writeAsm(out);
        buffer.close();
        benchmark::DoNotOptimize(listing.data());
    }
}

void writeXex(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    engine->convert();
    for (auto _ : state) {
        QByteArray executable;
        QBuffer buffer(&executable);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        engine->writeXex(out);
        buffer.close();
        benchmark::DoNotOptimize(executable.data());
    }
}

// Reads a 4000 x 3000 JPEG, scales it and copies its pixels as "Load
// Picture" does.
void loadLargeJpeg(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.jpg"));
    // Written once before the loop; every iteration reads and decodes the file again.
    makeTestPhoto(4000, 3000).save(path, "JPG", 90);
    std::vector<QRgb> pixels(Gr9Engine::PixelCount);
    for (auto _ : state) {
        QString failure;
        // The failure text is not checked; the copy runs whatever the read returns.
        copyScaledPicture(readUprightPicture(path, &failure), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

// Five repetitions produce a median aggregate, which is the time RatioReporter keeps for these
// two.
BENCHMARK(convert)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(convertWithPlainScan)->Unit(benchmark::kMicrosecond)->Repetitions(5);
// One instance per kernel; any kernel the processor lacks is skipped at run time.
BENCHMARK(nearestEntries)
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("kernel")
    ->Arg(int(PaletteMatcher::Kernel::Portable))
    ->Arg(int(PaletteMatcher::Kernel::Sse2))
    ->Arg(int(PaletteMatcher::Kernel::Avx2));
BENCHMARK(sliderStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeAsm)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeXex)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadLargeJpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Offscreen lets the window be built without a display, while a platform already chosen is
    // left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter("convert", "convertWithPlainScan");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
