#include "gr9engine.h"
#include "ratioreporter.h"
#include "testpicture.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Gr9Engine> engineWithPhoto()
{
    static const QVector<QRgb> photo = decodedTestPhotoPixels();
    auto engine = std::make_unique<Gr9Engine>();
    engine->loadPicture(photo.constData());
    engine->setSaturationPercent(60);
    return engine;
}

void convert(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    for (auto _ : state) {
        engine->convert();
        benchmark::DoNotOptimize(engine->outputCells);
    }
}

void convertWithPlainScan(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    for (auto _ : state) {
        engine->convertReference();
        benchmark::DoNotOptimize(engine->outputCells);
    }
}

void sliderStep(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    QImage image(engine->width, engine->height, QImage::Format_RGB32);
    int percent = 0;
    for (auto _ : state) {
        percent = (percent + 7) % 101;
        engine->setSaturationPercent(percent);
        engine->convert();
        for (quint32 y = 0; y < engine->height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (quint32 x = 0; x < engine->width; ++x)
                line[x] = engine->previewPixel(quint16(x), quint16(y), ModeOutput) | 0xFF000000u;
        }
        const QPixmap pixmap = QPixmap::fromImage(image);
        benchmark::DoNotOptimize(pixmap.cacheKey());
    }
}

void writeAsm(benchmark::State &state)
{
    const auto engine = engineWithPhoto();
    engine->convert();
    for (auto _ : state) {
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

// Reads a 4000 x 3000 JPEG, scales it and copies its pixels as the window
// does with a loaded picture.
void loadLargeJpeg(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.jpg"));
    makeTestPhoto(4000, 3000).save(path, "JPG", 90);
    QVector<QRgb> pixels(Gr9Engine::PixelCount);
    for (auto _ : state) {
        const QImage scaled = QImage(path).scaled(QSize(320, 240), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixels[320 * y + x] = scaled.pixel(x, y);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(convert)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(convertWithPlainScan)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(sliderStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(writeAsm)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeXex)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadLargeJpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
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
