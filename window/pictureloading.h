#ifndef PICTURELOADING_H
#define PICTURELOADING_H

#include <QImage>
#include <QString>

// Reads a picture file turned upright as the camera that took it recorded,
// so that a portrait taken with the phone held upright is not shown on its
// side. A null picture when it can't be read, with the reason in failure.
QImage readUprightPicture(const QString &fileName, QString *failure);

// Stretches or squeezes the picture to the engine's 320 x 240, each
// direction on its own and without smoothing, and copies it row by row into
// pixels, 76,800 of them.
void copyScaledPicture(const QImage &picture, QRgb *pixels);

#endif
