/*
 * Qt Test suite checking that the listing an engine writes, once assembled by ListingAssembler,
 * equals byte for byte the executable the same engine writes. The engines come from the
 * engineoutputs helpers: uniform cell and hue values, and a converted photo at three saturations.
 * A second test replaces single listing lines and requires the assembled bytes to differ
 * afterwards. This shows that the comparison notices any divergence.
 */
#include "engineoutputs.h"
#include "listingassembler.h"

#include <QtTest>

namespace {

// Only called on a mismatch. It scans the common prefix and names the first differing offset with
// both bytes in hex. If the prefix matches, the inputs differ only in length, and it reports the
// sizes.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return QStringLiteral("offset %1: %2 against %3").arg(i).arg(quint8(a[i]), 2, 16).arg(quint8(b[i]), 2, 16);
    }
    return QStringLiteral("sizes %1 and %2").arg(a.size()).arg(b.size());
}

// The line number is 1-based. Empty text leaves an empty line in place rather than removing one,
// so the following lines keep their numbers.
QString replaceLine(const QString &listing, int lineNumber, const QString &text)
{
    QStringList lines = listing.split('\n');
    lines[lineNumber - 1] = text;
    return lines.join('\n');
}

} // namespace

// The executable must be exactly the listing, assembled.
class TestGr9RoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void listingAssemblesToTheExecutable_data();
    void listingAssemblesToTheExecutable();
    void changedListingNoLongerMatches_data();
    void changedListingNoLongerMatches();
};

void TestGr9RoundTrip::listingAssemblesToTheExecutable_data()
{
    QTest::addColumn<SharedEngine>("engine");
    QTest::newRow("cells $FF, hues $F0") << engineWithUniformOutputs(0xFF, 0xF0);
    QTest::newRow("cells and hues zero") << engineWithUniformOutputs(0x00, 0x00);
    // Row names give the saturation as a fraction, while the helper takes hundredths, for example
    // 60 for 0.6.
    QTest::newRow("photo at saturation 0.0") << engineWithConvertedPhoto(0);
    QTest::newRow("photo at saturation 0.6") << engineWithConvertedPhoto(60);
    QTest::newRow("photo at saturation 1.0") << engineWithConvertedPhoto(100);
}

void TestGr9RoundTrip::listingAssemblesToTheExecutable()
{
    QFETCH(SharedEngine, engine);
    ListingAssembler assembler;
    const QByteArray assembled = assembler.assemble(QString::fromLatin1(listingOf(*engine)));
    // Errors are checked first, so an assembly failure reports the assembler's messages rather
    // than a byte offset.
    QVERIFY2(assembler.errors().isEmpty(), qPrintable(assembler.errors().join('\n')));
    const QByteArray written = executableOf(*engine);
    QVERIFY2(assembled == written, qPrintable(firstDifference(assembled, written)));
}

// Each change to the listing's text shows in its assembled bytes, so the
// round trip would catch a listing and an executable that part ways.
void TestGr9RoundTrip::changedListingNoLongerMatches_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("an equate") << 24 << "COLBAK  = $D018;";
    QTest::newRow("a picture item") << 40 << "    dta $FE" + QString(", $FF").repeated(39);
    QTest::newRow("the display list's second bank") << 286 << "    :+36 dta $4F,a(:1+$1FE0+#*40)";
    QTest::newRow("a start-up value") << 309 << "    poke(HPOSP1,$C0)";
    // Empty text turns the line blank and drops its statement.
    QTest::newRow("a pause dropped from the kernel") << 321 << "";
    QTest::newRow("a span colour") << 329 << "    pc($E0)";
    QTest::newRow("the last branch") << 4173 << "    bne STOP";
}

void TestGr9RoundTrip::changedListingNoLongerMatches()
{
    QFETCH(int, lineNumber);
    QFETCH(QString, text);
    const SharedEngine engine = engineWithUniformOutputs(0xFF, 0xF0);
    const QString listing = QString::fromLatin1(listingOf(*engine));
    ListingAssembler assembler;
    // Confirms that the unedited listing matches first, so the inequality below is caused by the
    // edit alone.
    QCOMPARE(assembler.assemble(listing), executableOf(*engine));
    QVERIFY(assembler.assemble(replaceLine(listing, lineNumber, text)) != executableOf(*engine));
}

QTEST_GUILESS_MAIN(TestGr9RoundTrip)
#include "tst_gr9roundtrip.moc"
