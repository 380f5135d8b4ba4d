/*
 * Lets the user load a picture, change the engine's saturation and preview mode, and save the
 * engine's output. The window owns the engine, the image and the scene. Each change first updates
 * the engine and then calls updatePreview. updatePreview reads the checked radio button into
 * previewMode, enables saving once a picture is loaded, and has showPreview redraw the image from
 * the engine's preview pixels. Both saves go through writeWholeFile, and any reason it returns is
 * shown by warnSaveFailed.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "pictureloading.h"

#include <QDataStream>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QTextStream>

#include <iterator>

namespace {

// Writes into a temporary file beside the chosen one that takes its name only
// once it is complete, so that a failed save leaves no partial file and an
// earlier file keeps its contents. Returns why the file could not be
// written, or an empty string.
template <typename Stream, typename Write>
QString writeWholeFile(const QString &fileName, QIODevice::OpenMode mode, Write write)
{
    QSaveFile file(fileName);
    if (!file.open(mode))
        return file.errorString();
    Stream out(&file);
    write(out);
    // The stream's status is read as well, as QSaveFile misses a failure of
    // the flushes that a text stream makes by itself after every line.
    if (out.status() != Stream::Ok) {
        // A write that stopped part way leaves its reason unsaid: the system
        // tells it only when the rest is tried again.
        file.flush();
        return file.errorString();
    }
    // If the commit fails, the temporary file is discarded and any earlier file keeps its
    // contents.
    if (!file.commit())
        return file.errorString();
    // An empty string means success; the callers warn only when the result is not empty.
    return QString();
}

void warnSaveFailed(QWidget *window, const QString &caption, const QString &fileName, const QString &reason)
{
    QMessageBox::warning(window, caption,
                         MainWindow::tr("Cannot save %1:\n%2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui = new Ui_MainWindow;
    previewMode = ModeOriginal;
    ui->setupUi(this);
    pictureLoaded = false;
    engine = new Gr9Engine;
    // The image matches the engine's size in 32-bit format, so showPreview can write one QRgb word
    // per pixel straight into each scan line.
    image = new QImage(engine->width, engine->height, QImage::Format_RGB32);
    scene = new QGraphicsScene(this);
    scene->setSceneRect(QRectF(0, 0, engine->width, engine->height));
    // With no picture loaded yet, this first drawing shows whatever the engine holds at
    // construction.
    showPreview();
}

MainWindow::~MainWindow()
{
    delete image;
    delete scene;
    delete engine;
    delete ui;
}

void MainWindow::showPreview()
{
    for (quint32 y = 0; y < engine->height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image->scanLine(int(y)));
        for (quint32 x = 0; x < engine->width; ++x)
            line[x] = engine->previewPixel(quint16(x), quint16(y), previewMode) | 0xFF000000;
    }
    // Clearing first deletes the previous pixmap item, so the scene always holds exactly one item,
    // the one the tests look for.
    scene->clear();
    scene->addPixmap(QPixmap::fromImage(*image));
    ui->graphicsView->setScene(scene);
    ui->graphicsView->show();
}

void MainWindow::updatePreview()
{
    const QRadioButton *const modeButtons[] = {
        ui->radioButton_1, ui->radioButton_2, ui->radioButton_3, ui->radioButton_4,
        ui->radioButton_5, ui->radioButton_6, ui->radioButton_7,
    };
    // The button's index becomes the mode: radioButton_1 gives 0 and radioButton_7 gives 6. If
    // none is checked, previewMode keeps its previous value.
    for (quint8 mode = 0; mode < std::size(modeButtons); ++mode) {
        if (modeButtons[mode]->isChecked()) {
            previewMode = mode;
            break;
        }
    }
    // Save and Compile follow pictureLoaded, so they are enabled only after a successful load.
    ui->pushButton_Save->setEnabled(pictureLoaded);
    ui->pushButton_Compile->setEnabled(pictureLoaded);
    showPreview();
}

void MainWindow::on_pushButton_Exit_clicked()
{
    close();
}

void MainWindow::on_pushButton_Load_clicked()
{
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open JPG"), QString(), tr("JPG Files (*.jpg)"));
    // A cancelled dialog returns an empty name, which leaves everything as it was.
    if (fileName.isEmpty())
        return;

    QString failure;
    const QImage picture = readUprightPicture(fileName, &failure);
    // On a read failure the engine and pictureLoaded are left untouched, so the previous preview
    // stays.
    if (picture.isNull()) {
        QMessageBox::warning(this, tr("Load Picture"),
                             tr("Cannot load the picture %1:\n%2").arg(QDir::toNativeSeparators(fileName), failure));
        return;
    }

    // The picture is scaled into the window's own pixel array before the engine loads it.
    // pictureLoaded is set afterwards so the slider then reconverts this picture instead of the
    // test pattern.
    copyScaledPicture(picture, pixels);
    engine->loadPicture(pixels);
    pictureLoaded = true;
    updatePreview();
}

void MainWindow::on_pushButton_Save_clicked()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save ASM"), QString(), tr("ASM Files (*.asm)"));
    if (fileName.isEmpty())
        return;

    const auto writeListing = [this](QTextStream &out) { engine->writeAsm(out); };
    // Text mode lets the listing's line ends follow the platform's convention, unlike the
    // executable, which is written as raw data.
    const QString failure = writeWholeFile<QTextStream>(fileName, QIODevice::WriteOnly | QIODevice::Text, writeListing);
    if (!failure.isEmpty())
        warnSaveFailed(this, tr("Save ASM"), fileName, failure);
}

void MainWindow::on_pushButton_Compile_clicked()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save XEX"), QString(), tr("XEX Files (*.xex)"));
    if (fileName.isEmpty())
        return;

    const auto writeExecutable = [this](QDataStream &out) { engine->writeXex(out); };
    const QString failure = writeWholeFile<QDataStream>(fileName, QIODevice::WriteOnly, writeExecutable);
    if (!failure.isEmpty())
        warnSaveFailed(this, tr("Save XEX"), fileName, failure);
}

void MainWindow::on_radioButton_1_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_2_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_3_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_4_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_5_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_6_clicked()
{
    updatePreview();
}

void MainWindow::on_radioButton_7_clicked()
{
    updatePreview();
}

void MainWindow::on_horizontalSlider_valueChanged(int value)
{
    // The slider value is taken as a percentage; for example, 50 becomes
    // setSaturationPercent(50.0). The engine must then redo its work, either the loaded picture or
    // the test pattern, before the preview is redrawn.
    engine->setSaturationPercent(double(value));
    if (pictureLoaded)
        engine->convert();
    else
        engine->makeTestPattern();
    updatePreview();
}
