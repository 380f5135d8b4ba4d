/*
 * Qt Test suite that drives a real MainWindow through its Load, Save ASM and Save XEX buttons,
 * with DialogScript answering the file and message dialogs. It checks preview pixels, save-button
 * state and the files written in a fresh temporary folder. init gives each test a new shown window
 * and a folder with an "out" subfolder, and cleanup destroys both. The load tests cover scaling to
 * 320 x 240, cancelling, reloading, unreadable files and EXIF rotation. The save tests compare
 * written bytes with what an engine built from the same photo produces, and force write failures
 * through a missing folder or a file-size limit.
 */
#include "engineoutputs.h"
#include "mainwindow.h"
#include "testpicture.h"
#include "windowdriver.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/resource.h>

namespace {

// The JPEG with an APP1 segment right after its start marker that holds the
// EXIF orientation: a big-endian TIFF header and one entry, tag 0x0112 of
// type SHORT.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // After the TIFF header and the entry count, the entry's 4-byte value field holds the SHORT
    // left-aligned as 0, orientation, 0, 0. A zero next-IFD offset follows. Orientations must fit
    // in one byte.
    const QByteArray exif = QByteArray("Exif\0\0", 6)
        + QByteArray::fromHex("4d4d002a00000008" "0001" "0112000300000001")
        + char(0) + char(orientation) + QByteArray(2, 0) + QByteArray(4, 0);
    // The segment length counts its own two length bytes but not the marker.
    const int length = exif.size() + 2;
    // The segment is inserted right after the two-byte start marker.
    return jpeg.left(2) + QByteArray::fromHex("ffe1") + char(length >> 8) + char(length & 0xFF) + exif + jpeg.mid(2);
}

// The JPEG with the picture size in its frame header changed; what follows
// the header no longer fits it.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    // Finds the baseline frame header and returns an empty array when there is none.
    const int frame = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    if (frame < 0)
        return QByteArray();
    // After the marker (2 bytes), the length (2) and the sample precision (1), the height and then
    // the width follow as big-endian 16-bit values.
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
        // Orientation 3 is a half turn, so both axes are mirrored.
        return QPoint(stored.width() - 1 - x, stored.height() - 1 - y);
    case 6:
        // Orientation 6: for a 240 x 320 stored picture, upright pixel 0, 0 reads stored 0, 319.
        return QPoint(y, stored.height() - 1 - x);
    case 8:
        // Orientation 8: upright pixel 0, 0 reads stored 239, 0.
        return QPoint(stored.width() - 1 - y, x);
    default:
        return QPoint(x, y);
    }
}

// While it lives, a file this process writes can't grow past the given size:
// a write beyond it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise
        // it back.
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        // With SIGXFSZ ignored, an oversize write returns an error instead of ending the test
        // process.
        savedHandler = signal(SIGXFSZ, SIG_IGN);
    }

    ~FileSizeLimit()
    {
        // Restores the limit and the old handler in the same order they were changed.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
    }

    // Not copyable, so the saved state is restored exactly once.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved;
    sighandler_t savedHandler;
};

enum class SaveFailure { MissingFolder, FullFile, FullFileOverOldOne };

QStringList filesIn(const QString &folder)
{
    // Hidden and system files are included and sorted by name, so any leftover file from a save
    // shows up in the comparison. Subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Output { Listing, Executable };

struct SaveButton
{
    const char *objectName;
    QString caption;
    QString filter;
};

// Object name, dialog title and name filter the window is expected to use for each output.
SaveButton saveButtonFor(Output output)
{
    if (output == Output::Listing)
        return {"pushButton_Save", QStringLiteral("Save ASM"), QStringLiteral("ASM Files (*.asm)")};
    return {"pushButton_Compile", QStringLiteral("Save XEX"), QStringLiteral("XEX Files (*.xex)")};
}

// What the window must write once it has loaded the test photo.
QByteArray expectedOutput(Output output)
{
    // Saturation 60 is what the window converts at until the slider moves, as
    // loadShowsThePictureAndEnablesSaving checks.
    const SharedEngine engine = engineWithConvertedPhoto(60);
    return output == Output::Listing ? listingOf(*engine) : executableOf(*engine);
}

// Shared data rows for the save tests, one per save button.
void addOutputRows()
{
    QTest::addColumn<Output>("output");
    QTest::newRow("Save ASM") << Output::Listing;
    QTest::newRow("Save XEX") << Output::Executable;
}

} // namespace

// These declarations let QFETCH carry both enums as test data.
Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(SaveFailure)

class TestLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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

    void saveWritesTheEnginesBytes_data();
    void saveWritesTheEnginesBytes();
    void saveReplacesAnExistingFile_data();
    void saveReplacesAnExistingFile();
    void cancelledSaveCreatesNoFile_data();
    void cancelledSaveCreatesNoFile();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();

private:
    QString writeInFolder(const QString &name, const QByteArray &bytes);
    bool saveButtonsEnabled() const;
    QString outputFolder() const;
    bool loadTestPhoto();

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestLoadSave::initTestCase()
{
    // The file dialogs keep their history in the settings: away from the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLoadSave::init()
{
    // A new folder for each test, with an "out" subfolder that the save tests expect to end up
    // holding only their own output.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("out")));
    window = std::make_unique<MainWindow>();
    window->show();
    // The window must be shown and exposed before clicks reach it.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestLoadSave::cleanup()
{
    // The window goes first, so nothing it owns outlives the folder it may be using.
    window.reset();
    folder.reset();
}

QString TestLoadSave::writeInFolder(const QString &name, const QByteArray &bytes)
{
    const QString fileName = folder->filePath(name);
    // On a failed write this returns an empty name, which makes the following load fail.
    return writeFile(fileName, bytes) ? fileName : QString();
}

QString TestLoadSave::outputFolder() const
{
    return folder->filePath(QStringLiteral("out"));
}

bool TestLoadSave::loadTestPhoto()
{
    // The photo is already 320 x 240, the preview size, so no scaling is involved.
    return loadThroughDialog(*window, writeInFolder("photo.jpg", encodeJpeg(makeTestPhoto(320, 240))));
}

bool TestLoadSave::saveButtonsEnabled() const
{
    const bool asm_ = widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled();
    const bool xex = widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled();
    return asm_ && xex;
}

void TestLoadSave::loadShowsThePictureAndEnablesSaving()
{
    // The dialog answers are queued before the click that opens the dialog.
    DialogScript script;
    script.chooseFile(writeInFolder("photo.jpg", encodeJpeg(makeTestPhoto(320, 240))));
    clickButton(*window, "pushButton_Load");

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(script.seen()[0].title, QStringLiteral("Open JPG"));
    QCOMPARE(script.seen()[0].nameFilters, QStringList{QStringLiteral("JPG Files (*.jpg)")});
    // Straight after loading, the preview shows the decoded photo unconverted.
    QCOMPARE(storedPixelsOf(shownPreview(*window)), decodedTestPhotoPixels());
    QVERIFY(saveButtonsEnabled());

    // This radio button switches the preview to the converted output at saturation 60.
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

    // Each axis is scaled to its own target with nearest-pixel sampling. For example, 1024 x 100
    // shrinks 3.2 times across and stretches 2.4 times down.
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
    // Even before any load the preview holds a picture, so a zero key would mean nothing is shown.
    QVERIFY(before);

    DialogScript script;
    script.cancelFileDialog();
    clickButton(*window, "pushButton_Load");

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(shownPreviewKey(*window), before);
    // The save buttons stay disabled when nothing has been loaded.
    QCOMPARE(saveButtonsEnabled(), photoLoaded);
}

void TestLoadSave::secondLoadReplacesTheFirst()
{
    QVERIFY(loadThroughDialog(*window, writeInFolder("first.jpg", encodeJpeg(makeTestPhoto(320, 240)))));
    clickButton(*window, "radioButton_4");
    QTest::keyClick(widgetNamed<QSlider>(*window, "horizontalSlider"), Qt::Key_PageUp);

    const QByteArray second = encodeJpeg(makeTestPhoto(320, 240).mirrored(true, true));
    QVERIFY(loadThroughDialog(*window, writeInFolder("second.jpg", second)));

    // A second load keeps the chosen preview mode and slider position.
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
    // Two dialogs: the file chooser, then the warning.
    QCOMPARE(script.seen().size(), 2);
    const DialogScript::SeenDialog &warning = script.seen()[1];
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(fileName)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    QCOMPARE(shownPreviewKey(*window), before);
    QCOMPARE(saveButtonsEnabled(), photoLoaded);

    // The slider converts the loaded picture again only while one is loaded.
    QTest::keyClick(widgetNamed<QSlider>(*window, "horizontalSlider"), Qt::Key_PageUp);
    // Without a photo the slider converts the built-in test pattern instead.
    const auto expected = photoLoaded ? pictureAt(decodedTestPhotoPixels(), 70) : testPatternAt(70);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*expected, ModeOriginal));
}

void TestLoadSave::loadTurnsThePictureUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("storedSize");

    QTest::newRow("upright") << 1 << QSize(320, 240);
    QTest::newRow("upside down") << 3 << QSize(320, 240);
    // Stored in portrait as 240 x 320; once turned upright it is 320 x 240, so the preview needs
    // no scaling.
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
    // Builds the expected preview by reading, for each upright pixel, where that pixel lies in the
    // decoded stored image.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            upright.append(decoded.pixel(storedPosition(orientation, x, y, storedSize)));
    QCOMPARE(storedPixelsOf(shownPreview(*window)), upright);
}

void TestLoadSave::saveWritesTheEnginesBytes_data()
{
    addOutputRows();
}

void TestLoadSave::saveWritesTheEnginesBytes()
{
    QFETCH(Output, output);
    const SaveButton button = saveButtonFor(output);

    QVERIFY(loadTestPhoto());
    // A name without an extension stays as it is.
    DialogScript script;
    script.chooseFile(outputFolder() + QStringLiteral("/picture"));
    clickButton(*window, button.objectName);

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(script.seen()[0].title, button.caption);
    QCOMPARE(script.seen()[0].nameFilters, QStringList{button.filter});
    // The chosen name is the only file in the folder, with no temporary files or added extension.
    QCOMPARE(filesIn(outputFolder()), QStringList{QStringLiteral("picture")});
    QCOMPARE(contentsOf(outputFolder() + QStringLiteral("/picture")), expectedOutput(output));
}

void TestLoadSave::saveReplacesAnExistingFile_data()
{
    addOutputRows();
}

void TestLoadSave::saveReplacesAnExistingFile()
{
    QFETCH(Output, output);
    const QByteArray expected = expectedOutput(output);

    QVERIFY(loadTestPhoto());
    const QString fileName = outputFolder() + QStringLiteral("/picture.out");
    // The old file is 1000 bytes longer than the output, so a save that did not truncate would
    // leave trailing 'x' bytes.
    QVERIFY(writeFile(fileName, QByteArray(expected.size() + 1000, 'x')));

    DialogScript script;
    script.chooseFile(fileName);
    // Replacing brings up a second dialog, which is confirmed here.
    script.confirmReplacing();
    clickButton(*window, saveButtonFor(output).objectName);

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 2);
    QCOMPARE(filesIn(outputFolder()), QStringList{QStringLiteral("picture.out")});
    QCOMPARE(contentsOf(fileName), expected);
}

void TestLoadSave::cancelledSaveCreatesNoFile_data()
{
    addOutputRows();
}

void TestLoadSave::cancelledSaveCreatesNoFile()
{
    QFETCH(Output, output);

    QVERIFY(loadTestPhoto());
    // The folder list is taken before the save. It already includes "out", which must stay empty.
    const QStringList before = filesIn(folder->path());

    DialogScript script;
    script.cancelFileDialog();
    clickButton(*window, saveButtonFor(output).objectName);

    QVERIFY(script.finished());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(filesIn(folder->path()), before);
    QCOMPARE(filesIn(outputFolder()), QStringList());
}

void TestLoadSave::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<Output>("output");
    QTest::addColumn<SaveFailure>("failure");
    QTest::addColumn<QString>("reason");

    const struct {
        const char *name;
        SaveFailure failure;
        const char *reason;
    } failures[] = {
        {"into a folder that does not exist", SaveFailure::MissingFolder, "No such file or directory"},
        {"file size limit reached", SaveFailure::FullFile, "File too large"},
        {"file size limit reached over an old file", SaveFailure::FullFileOverOldOne, "File too large"},
    };
    for (const Output output : {Output::Listing, Output::Executable}) {
        for (const auto &failure : failures) {
            QTest::addRow("%s, %s", qPrintable(saveButtonFor(output).caption), failure.name)
                << output << failure.failure << QString::fromLatin1(failure.reason);
        }
    }
}

void TestLoadSave::failedSaveKeepsTheOldFile()
{
    QFETCH(Output, output);
    QFETCH(SaveFailure, failure);
    QFETCH(QString, reason);

    QVERIFY(loadTestPhoto());
    // The missing subfolder makes opening the file fail with "No such file or directory".
    const QString target = failure == SaveFailure::MissingFolder ? outputFolder() + QStringLiteral("/missing")
                                                                 : outputFolder();
    const QString fileName = target + QStringLiteral("/picture.out");
    const QByteArray oldContents("the old file\n");
    if (failure == SaveFailure::FullFileOverOldOne)
        QVERIFY(writeFile(fileName, oldContents));
    const QStringList before = filesIn(target);

    DialogScript script;
    script.chooseFile(fileName);
    if (failure == SaveFailure::FullFileOverOldOne)
        script.confirmReplacing();
    script.acknowledgeWarning();
    std::optional<FileSizeLimit> limit;
    // The limit is applied only for the size failures and is removed right after the click, so it
    // covers just the save.
    if (failure != SaveFailure::MissingFolder)
        limit.emplace(4096); // far below the size of either output
    clickButton(*window, saveButtonFor(output).objectName);
    limit.reset();

    QVERIFY(script.finished());
    // The warning comes last, after the file chooser and any replace confirmation.
    const DialogScript::SeenDialog &warning = script.seen().last();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, saveButtonFor(output).caption);
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(fileName)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    // No partial or temporary file may remain, and an old file must keep its contents.
    QCOMPARE(filesIn(target), before);
    if (failure == SaveFailure::FullFileOverOldOne)
        QCOMPARE(contentsOf(fileName), oldContents);
}

QTEST_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
