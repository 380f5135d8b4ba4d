#ifndef TESTPICTURE_H
#define TESTPICTURE_H

#include <QByteArray>
#include <QImage>
#include <QVector>

// A picture with smooth colour gradients, a bright disc, a dark block with a
// grid of lit windows and thin stripes: the mix of soft shading and hard
// edges that photographs give the converter.
QImage makeTestPhoto(int width, int height);

QByteArray encodeJpeg(const QImage &image, int quality = 90);

// The 320 x 240 test photo after a trip through JPEG, as the row-by-row
// pixel buffer the engine takes.
QVector<QRgb> decodedTestPhotoPixels();

QVector<QRgb> pixelsOf(const QImage &image);

#endif
