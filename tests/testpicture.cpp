/*
 * Draws a synthetic picture from coordinates scaled to 0..1, passes it through JPEG and reads it
 * back as a row-major pixel vector, so the tests get input with compression noise. colourAt tries
 * its regions in a fixed order: disc, block, bottom stripes. Each earlier region covers the later
 * ones, and the smooth gradient fills whatever is left.
 */
#include "testpicture.h"

#include <QBuffer>

#include <cmath>

namespace {

bool insideDisc(double u, double v)
{
    const double du = u - 0.72;
    const double dv = v - 0.28;
    return du * du + dv * dv < 0.14 * 0.14;
}

bool insideBlock(double u, double v)
{
    return u > 0.08 && u < 0.36 && v > 0.42 && v < 0.97;
}

bool isLitWindow(double u, double v)
{
    // A point is lit where both coordinates fall in the first half of their period: u = 0.1 gives
    // 4.0 mod 2 = 0, lit; u = 0.13 gives 5.2 mod 2 = 1.2, dark.
    return std::fmod(u * 40.0, 2.0) < 1.0 && std::fmod(v * 30.0, 2.0) < 1.0;
}

QRgb colourAt(double u, double v)
{
    if (insideDisc(u, v))
        return qRgb(255, 240, 150);
    if (insideBlock(u, v))
        return isLitWindow(u, v) ? qRgb(255, 250, 235) : qRgb(6, 7, 12);
    if (v > 0.80 && std::fmod(u * 64.0, 2.0) < 1.0)
        return qRgb(200, 40, 40);
    const double red = 255.0 * u;
    const double green = 255.0 * (0.5 + 0.5 * std::sin(6.0 * v + 2.0 * u));
    const double blue = 255.0 * (1.0 - u) * (1.0 - 0.6 * v);
    return qRgb(int(red), int(green), int(blue));
}

} // namespace

QImage makeTestPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colourAt(x / double(width - 1), y / double(height - 1));
    }
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

QVector<QRgb> pixelsOf(const QImage &image)
{
    QVector<QRgb> pixels;
    pixels.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.append(image.pixel(x, y));
    return pixels;
}

QVector<QRgb> decodedTestPhotoPixels()
{
    return pixelsOf(QImage::fromData(encodeJpeg(makeTestPhoto(320, 240)), "JPG"));
}
