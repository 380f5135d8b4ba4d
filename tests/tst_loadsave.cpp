#include "mainwindow.h"
#include "testpicture.h"
#include "windowdriver.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The JPEG with an APP1 segment right after its start marker that holds the
// EXIF orientation: a big-endian TIFF header and one entry, tag 0x0112 of
// type SHORT.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray exif = QByteArray("Exif\0\0", 6)
        + QByteArray::fromHex("4d4d002a00000008" "0001" "0112000300000001")
        + char(0) + char(orientation) + QByteArray(2, 0) + QByteArray(4, 0);
    const int length = exif.size() + 2;
    return jpeg.left(2) + QByteArray::fromHex("ffe1") + char(length >> 8) + char(length & 0xFF) + exif + jpeg.mid(2);
}

// The JPEG with the picture size in its frame header changed; what follows
// the header no longer fits it.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    const int frame = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    if (frame < 0)
        return QByteArray();
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// Where pixel x, y of the upright picture lies in the stored one, for the
// EXIF orientations that turn it by a multiple of 90 degrees.
QPoint storedPosition(int orientation, int x, int y, const QSize &stored)
{
    switch (orientation) {
    case 3:
        return QPoint(stored.width() - 1 - x, stored.height() - 1 - y);
    case 6:
        return QPoint(y, stored.height() - 1 - x);
    case 8:
        return QPoint(stored.width() - 1 - y, x);
    default:
        return QPoint(x, y);
    }
}

} // namespace

class TestLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadShowsThePictureAndEnablesSaving();
    void loadScalesEachDirectionOnItsOwn_data();
    void loadScalesEachDirectionOnItsOwn();
    void cancelledLoadChangesNothing_data();
    void cancelledLoadChangesNothing();
    void secondLoadReplacesTheFirst();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void loadTurnsThePictureUpright_data();
    void loadTurnsThePictureUpright();

private:
    QString writeInFolder(const QString &name, const QByteArray &bytes);
    bool saveButtonsEnabled() const;

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestLoadSave::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestLoadSave::cleanup()
{
    window.reset();
    folder.reset();
}

QString TestLoadSave::writeInFolder(const QString &name, const QByteArray &bytes)
{
    const QString fileName = folder->filePath(name);
    return writeFile(fileName, bytes) ? fileName : QString();
}

bool TestLoadSave::saveButtonsEnabled() const
{
    const bool asm_ = widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled();
    const bool xex = widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled();
    return asm_ && xex;
}

void TestLoadSave::loadShowsThePictureAndEnablesSaving()
{
    DialogScript script;
    script.chooseFile(writeInFolder("photo.jpg", encodeJpeg(makeTestPhoto(320, 240))));
    clickButton(*window, "pushButton_Load");

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(script.seen()[0].title, QStringLiteral("Open JPG"));
    QCOMPARE(script.seen()[0].nameFilters, QStringList{QStringLiteral("JPG Files (*.jpg)")});
    QCOMPARE(storedPixelsOf(shownPreview(*window)), decodedTestPhotoPixels());
    QVERIFY(saveButtonsEnabled());

    clickButton(*window, "radioButton_4");
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*pictureAt(decodedTestPhotoPixels(), 60), ModeOutput));
}

void TestLoadSave::loadScalesEachDirectionOnItsOwn_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("1024 x 100") << QSize(1024, 100);
    QTest::newRow("100 x 1024") << QSize(100, 1024);
    QTest::newRow("160 x 120") << QSize(160, 120);
}

void TestLoadSave::loadScalesEachDirectionOnItsOwn()
{
    QFETCH(QSize, size);

    const QByteArray jpeg = encodeJpeg(makeTestPhoto(size.width(), size.height()));
    QVERIFY(loadThroughDialog(*window, writeInFolder("photo.jpg", jpeg)));

    const QImage scaled = QImage::fromData(jpeg).scaled(QSize(320, 240), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), pixelsOf(scaled));
}

void TestLoadSave::cancelledLoadChangesNothing_data()
{
    QTest::addColumn<bool>("photoLoaded");

    QTest::newRow("before any load") << false;
    QTest::newRow("after a load") << true;
}

void TestLoadSave::cancelledLoadChangesNothing()
{
    QFETCH(bool, photoLoaded);

    if (photoLoaded)
        QVERIFY(loadThroughDialog(*window, writeInFolder("photo.jpg", encodeJpeg(makeTestPhoto(320, 240)))));
    const qint64 before = shownPreviewKey(*window);
    QVERIFY(before);

    DialogScript script;
    script.cancelFileDialog();
    clickButton(*window, "pushButton_Load");

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(shownPreviewKey(*window), before);
    QCOMPARE(saveButtonsEnabled(), photoLoaded);
}

void TestLoadSave::secondLoadReplacesTheFirst()
{
    QVERIFY(loadThroughDialog(*window, writeInFolder("first.jpg", encodeJpeg(makeTestPhoto(320, 240)))));
    clickButton(*window, "radioButton_4");
    QTest::keyClick(widgetNamed<QSlider>(*window, "horizontalSlider"), Qt::Key_PageUp);

    const QByteArray second = encodeJpeg(makeTestPhoto(320, 240).mirrored(true, true));
    QVERIFY(loadThroughDialog(*window, writeInFolder("second.jpg", second)));

    QVERIFY(widgetNamed<QRadioButton>(*window, "radioButton_4")->isChecked());
    const auto expected = pictureAt(pixelsOf(QImage::fromData(second)), 70);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*expected, ModeOutput));
    QVERIFY(saveButtonsEnabled());
}

void TestLoadSave::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("photoLoaded");

    const QByteArray photo = encodeJpeg(makeTestPhoto(320, 240));
    const struct {
        const char *name;
        QByteArray contents;
        QString reason;
    } files[] = {
        {"empty file", QByteArray(), QStringLiteral("Unsupported image format")},
        {"text", QByteArray("Not a picture\n"), QStringLiteral("Unsupported image format")},
        {"damaged JPEG", photo.left(2) + QByteArray(200, 'x'), QStringLiteral("Unable to read image data")},
        // 30000 x 30000 pixels would take 3.6 GB decoded.
        {"too large", withDeclaredSize(photo, 30000, 30000), QStringLiteral("30000 × 30000")},
    };
    for (const auto &file : files) {
        QTest::addRow("%s, before any load", file.name) << file.contents << file.reason << false;
        QTest::addRow("%s, after a load", file.name) << file.contents << file.reason << true;
    }
}

void TestLoadSave::unreadableFileChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QFETCH(bool, photoLoaded);

    if (photoLoaded)
        QVERIFY(loadThroughDialog(*window, writeInFolder("photo.jpg", encodeJpeg(makeTestPhoto(320, 240)))));
    const qint64 before = shownPreviewKey(*window);
    QVERIFY(before);
    const QString fileName = writeInFolder("unreadable.jpg", contents);

    DialogScript script;
    script.chooseFile(fileName);
    script.acknowledgeWarning();
    clickButton(*window, "pushButton_Load");

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 2);
    const DialogScript::SeenDialog &warning = script.seen()[1];
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(fileName)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    QCOMPARE(shownPreviewKey(*window), before);
    QCOMPARE(saveButtonsEnabled(), photoLoaded);

    // The slider converts the loaded picture again only while one is loaded.
    QTest::keyClick(widgetNamed<QSlider>(*window, "horizontalSlider"), Qt::Key_PageUp);
    const auto expected = photoLoaded ? pictureAt(decodedTestPhotoPixels(), 70) : testPatternAt(70);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*expected, ModeOriginal));
}

void TestLoadSave::loadTurnsThePictureUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("storedSize");

    QTest::newRow("upright") << 1 << QSize(320, 240);
    QTest::newRow("upside down") << 3 << QSize(320, 240);
    QTest::newRow("turned left, a phone portrait") << 6 << QSize(240, 320);
    QTest::newRow("turned right") << 8 << QSize(240, 320);
}

void TestLoadSave::loadTurnsThePictureUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, storedSize);

    const QByteArray stored = encodeJpeg(makeTestPhoto(storedSize.width(), storedSize.height()));
    QVERIFY(loadThroughDialog(*window, writeInFolder("photo.jpg", withExifOrientation(stored, orientation))));

    const QImage decoded = QImage::fromData(stored);
    QVector<QRgb> upright;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            upright.append(decoded.pixel(storedPosition(orientation, x, y, storedSize)));
    QCOMPARE(storedPixelsOf(shownPreview(*window)), upright);
}

QTEST_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
