// The program icon compiled into the program.
#include <QImage>
#include <QtTest>

class IconTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with iconIsCompiledIn by its _data suffix and runs that test once per
    // row.
    void iconIsCompiledIn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("large") << ":/brisu.png" << 256;
        QTest::newRow("small") << ":/brisu-48.png" << 48;
    }
    void iconIsCompiledIn() {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QImage icon(name);
        // An image that failed to load has no size, so the test ends here before any pixel is
        // read.
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);                 // transparent corner
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);  // opaque picture
    }
};

QTEST_GUILESS_MAIN(IconTest)
#include "icon_test.moc"
