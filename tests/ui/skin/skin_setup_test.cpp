// Loading the skin pictures: the folder rule, reloading, and the pictures the build puts
// beside the program.
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "apply_skin.h"
#include "picture_files.h"
#include "setup_skin.h"
#include "skin_colours.h"
#include "skin_fixtures.h"
#include "zhook_dlg.h"

namespace {
constexpr SkinSlot kSlots[4] = {SkinSlot::Background, SkinSlot::Second, SkinSlot::Button, SkinSlot::Pressed};

// Writes `count` of the four pictures, side x side pixels, into `folder`.
void WritePictures(const QString& folder, int side, int count = 4) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor(200, 180, 150));
        QVERIFY(image.save(folder + "/" + kSkinPictureNames[i], "JPG"));
    }
}

// The width of each slot's picture; 0 for an empty slot.
QList<int> SlotWidths() {
    QList<int> widths;
    for (SkinSlot slot : kSlots) {
        const ZIsm* picture = TheHookDlg().Picture(slot).get();
        widths << (picture && picture->HasPicture() ? picture->Width() : 0);
        if (picture && picture->HasPicture() && !picture->WrapOn)
            widths.back() = -1;  // read without wrapping
    }
    return widths;
}
}  // namespace

class SkinSetupTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { TheHookDlg().DeletePictures(); }
    void cleanup() { TheHookDlg().DeletePictures(); }

    void folderRule_data();
    void folderRule();
    void pictureFolder_data();
    void pictureFolder();
    void failedReloadDrawsTheFill();
    void picturesBesideTheProgram();
};

// Root pictures are 8 wide, those in Resource/ 16: the widths tell where each came from.
void SkinSetupTest::folderRule_data() {
    QTest::addColumn<int>("inRoot");      // how many pictures, from DLG_P1.jpg on, lie in the folder itself
    QTest::addColumn<int>("inResource");  // how many in its Resource/ subfolder
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("all");
    QTest::newRow("both: the folder wins") << 4 << 4 << QList<int>{8, 8, 8, 8} << true;
    QTest::newRow("only Resource/") << 0 << 4 << QList<int>{16, 16, 16, 16} << true;
    QTest::newRow("the first decides for all") << 1 << 4 << QList<int>{8, 0, 0, 0} << false;
    QTest::newRow("none") << 0 << 0 << QList<int>{0, 0, 0, 0} << false;
    QTest::newRow("some missing in Resource/") << 0 << 2 << QList<int>{16, 16, 0, 0} << false;
}

void SkinSetupTest::folderRule() {
    QFETCH(int, inRoot);
    QFETCH(int, inResource);
    QFETCH(QList<int>, widths);
    QFETCH(bool, all);
    QTemporaryDir folder;
    WritePictures(folder.path(), 8, inRoot);
    WritePictures(folder.path() + "/Resource", 16, inResource);
    QCOMPARE(SetupSkin("MS Sans Serif", folder.path().toStdString() + "/"), all);
    QCOMPARE(SlotWidths(), widths);
    QCOMPARE(QString::fromStdString(SkinFontName()), QString("MS Sans Serif"));
}

// The folder alone, for any files: the first picture's name decides, exactly as written.
void SkinSetupTest::pictureFolder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first picture beside the program") << QStringList{"DLG_P1.jpg"} << "";
    QTest::newRow("first picture in Resource") << QStringList{"Resource/DLG_P1.jpg"} << "Resource/";
    QTest::newRow("none anywhere") << QStringList{} << "Resource/";
    QTest::newRow("only a later picture beside") << QStringList{"DLG_P2.jpg", "Resource/DLG_P1.jpg"} << "Resource/";
    QTest::newRow("name differs in case") << QStringList{"dlg_p1.jpg"} << "Resource/";
}

void SkinSetupTest::pictureFolder() {
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString program = dir.path() + "/";
    QVERIFY(QDir().mkpath(program + "Resource"));
    for (const QString& name : files) {
        QFile file(program + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QCOMPARE(QString::fromStdString(SkinPictureFolder(program.toStdString(), "DLG_P1.jpg")), program + expected);
    QCOMPARE(QString::fromStdString(SkinPictureFolder(program.chopped(1).toStdString(), "DLG_P1.jpg")), program + expected);
}

// A second loading that cannot read a picture leaves its slot's picture emptied; the
// skin then draws the fill, not nothing.
void SkinSetupTest::failedReloadDrawsTheFill() {
    QTemporaryDir folder;
    WritePictures(folder.path(), 8);
    const std::string path = folder.path().toStdString() + "/";
    QVERIFY(SetupSkin("MS Sans Serif", path));
    QVERIFY(QFile::remove(folder.path() + "/DLG_P3.jpg"));
    QVERIFY(!SetupSkin("MS Sans Serif", path));
    QVERIFY(TheHookDlg().Picture(SkinSlot::Button) != nullptr);
    QVERIFY(!TheHookDlg().Picture(SkinSlot::Button)->HasPicture());

    QDialog dialog;
    dialog.resize(120, 60);
    auto* button = new QPushButton(&dialog);
    button->setGeometry(10, 10, 80, 30);
    button->setFocusPolicy(Qt::NoFocus);
    ApplySkin(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(QColor(skin_test::Grab(&dialog).pixel(14, 14)), skin::kButtonFaceFill);
}

// The build copies the program's own pictures into Resource/ beside the executables.
void SkinSetupTest::picturesBesideTheProgram() {
    QVERIFY(SetupSkin("MS Sans Serif", ExecutableFolder()));
    for (int width : SlotWidths())
        QVERIFY(width > 0);
}

QTEST_MAIN(SkinSetupTest)
#include "skin_setup_test.moc"
