// The program's start-up: which list the command line plays, the settings alone, the
// messages of a list that cannot be read, the one line said without a display, and the
// libraries a show of JPEGs loads.
#include <signal.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "picture_files.h"
#include "program_fonts.h"
#include "qt_translations.h"
#include "show_app.h"
#include "zhook_dlg.h"
#include "window/window_fixture.h"

class StartTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir, runtime;
    std::string program, elsewhere;

    // A one-slide list whose slide is titled `title`.
    void WriteList(const std::string& path, const std::string& title) {
        const std::string picture = path + ".bmp";
        QVERIFY(MakePatternBmp(picture, 64, 48, 1));
        std::ofstream(path) << "!" << picture << "\n@" << title << "\n";
    }

private slots:
    void initTestCase() {
        // A lock and socket of their own, away from any other show of the user.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SetProgramFontSubstitutes();
        QVERIFY(InstallQtItalian());
        program = dir.path().toStdString() + "/program/";
        elsewhere = dir.path().toStdString() + "/elsewhere/";
        QVERIFY(QDir().mkpath(QString::fromStdString(program)));
        QVERIFY(QDir().mkpath(QString::fromStdString(elsewhere)));
        // Pictures are read through the common decoder when its BMP plug-in is present.
        QVERIFY(QFile::link(QString::fromStdString(ExecutableFolder() + "wbqbmp32.so"),
                            QString::fromStdString(program + "wbqbmp32.so")));
        std::ofstream(program + "Brisu.ini") << PlainByHand(true);
        WriteList(program + "Brisu.lst", "predefinito");
        WriteList(elsewhere + "viaggio.lst", "viaggio");
        WriteList(elsewhere + "album.lst", "relativo");
        QDir::setCurrent(QString::fromStdString(elsewhere));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("played");  // the first slide's title; empty: the settings alone
        QTest::addColumn<bool>("accept");     // the settings sheet is closed with OK
        const QString trip = QString::fromStdString(elsewhere + "viaggio.lst");
        QTest::newRow("none") << QStringList{} << "predefinito" << false;
        QTest::newRow("/lst:PATH") << QStringList{"/lst:" + trip} << "viaggio" << false;
        QTest::newRow("-LST:PATH") << QStringList{"-LST:" + trip} << "viaggio" << false;
        QTest::newRow("/lst=relative") << QStringList{"/lst=album.lst"} << "relativo" << false;
        QTest::newRow("/lst alone") << QStringList{"/lst"} << "predefinito" << false;
        QTest::newRow("not an option") << QStringList{"foto.lst"} << "predefinito" << false;
        QTest::newRow("only the first counts") << QStringList{"/lst:" + trip, "/c"} << "viaggio" << false;
        QTest::newRow("/c") << QStringList{"/c"} << "" << false;
        QTest::newRow("-C") << QStringList{"-C"} << "" << false;
        QTest::newRow("config") << QStringList{"config"} << "" << true;
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, played);
        QFETCH(bool, accept);
        QFile ini(QString::fromStdString(program + "Brisu.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray before = ini.readAll();
        ini.close();
        // The settings sheet, when it opens, is closed as the row says.
        QString sheetTitle;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!sheet) return;
            sheetTitle = sheet->windowTitle();
            accept ? sheet->accept() : sheet->reject();
        });
        closer.start(20);
        std::vector<std::string> bytes;
        for (const QString& a : arguments) bytes.push_back(a.toStdString());
        CShowApp app(bytes, program);
        QSignalSpy finished(&app, &CShowApp::Finished);
        const bool running = app.Start();
        QCOMPARE(app.SettingsPath(), program + "Brisu.ini");
        QVERIFY(app.Window());
        if (played.isEmpty()) {
            // The settings alone: no show, no list read, the program ends well.
            QVERIFY(!running);
            QCOMPARE(app.ExitCode(), 0);
            QCOMPARE(app.Slides()->ItemCount(), 0);
            QVERIFY(!app.Window()->isVisible());
            QCOMPARE(sheetTitle, QStringLiteral("Impostazione di Tandiro"));
            // OK writes the settings file; cancelling leaves it as it was.
            QVERIFY(ini.open(QIODevice::ReadOnly));
            const QByteArray after = ini.readAll();
            if (accept) QVERIFY(after.contains("EffectSpeed="));
            else QCOMPARE(after, before);
            return;
        }
        QVERIFY(running);
        QVERIFY(sheetTitle.isEmpty());
        QVERIFY(app.Window()->isVisible());
        QCOMPARE(QString::fromStdString(app.Window()->Core().CurrentSlide->Title), played);
        // Escape ends the show; the program's loop is then told to return.
        QTest::keyClick(app.Window(), Qt::Key_Escape);
        QTRY_COMPARE(finished.count(), 1);
    }

    void unreadableListIsSaidAndEndsTheProgram() {
        CShowApp app({"/lst:" + elsewhere + "manca.lst"}, program);
        QString text, title;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text(), title = box->windowTitle();
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
            box->accept();
        });
        QVERIFY(!app.Start());
        QCOMPARE(app.ExitCode(), 1);
        QCOMPARE(title, QStringLiteral("Brisu"));
        QVERIFY(!text.isEmpty());
        QCOMPARE(buttons, QStringList{"OK"});
    }

    // Start-up hands the program folder to the skin, whose rule picks the folder once:
    // without DLG_P1.jpg anywhere the others still come from Resource/ (not Resource/Resource/).
    void skinPicturesWithoutTheFirst() {
        QTemporaryDir other;
        const QString folder = other.path() + "/";
        QVERIFY(QDir().mkpath(folder + "Resource"));
        for (const char* name : {"DLG_P2.jpg", "DLG_P3.jpg", "DLG_P4.jpg"}) {
            QImage image(12, 12, QImage::Format_RGB32);
            image.fill(QColor(200, 180, 150));
            QVERIFY(image.save(folder + "Resource/" + name, "JPG"));
        }
        CShowApp app({"/lst:" + elsewhere + "manca.lst"}, folder.toStdString());
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        QVERIFY(!app.Start());
        QVERIFY(!TheHookDlg().Picture(SkinSlot::Background));
        for (SkinSlot slot : {SkinSlot::Second, SkinSlot::Button, SkinSlot::Pressed}) {
            QVERIFY(TheHookDlg().Picture(slot));
            QCOMPARE(TheHookDlg().Picture(slot)->Width(), 12);
        }
        TheHookDlg().DeletePictures();
    }

    void questionsHaveItalianButtons() {
        QtMessageBoxHost host;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
            box->button(QMessageBox::Yes)->click();
        });
        QCOMPARE(host.ShowMessage("Terminare?", "Brisu", MessageButtons::YesNo, MessageIcon::Question), MessageAnswer::Yes);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"No", "Sì"}));
        // Closed by the program as cancelled: the answer is No.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QCOMPARE(host.ShowMessage("Terminare?", "Brisu", MessageButtons::YesNo, MessageIcon::Question), MessageAnswer::No);
    }

    // The other formats' libraries (and the codecs they bring) are loaded when a picture of
    // theirs is first read, SDL when a sound first plays: a show of JPEGs with no sound
    // loads none of them.
    void aJpegShowLoadsNoOtherFormatsLibraries() {
        QTemporaryDir folder, ownRuntime;
        const QString at = folder.path() + "/";
        QVERIFY(QFile::copy(QString::fromStdString(ExecutableFolder() + "brisu"), at + "brisu"));
        const QDir built(QString::fromStdString(ExecutableFolder()));
        for (const QString& plugin : built.entryList({"wbq*.so", "brisusound.so"}, QDir::Files))
            QVERIFY(QFile::link(built.filePath(plugin), at + plugin));
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 200));
        QVERIFY(photo.save(at + "photo.jpg", "JPG"));
        std::ofstream(at.toStdString() + "Brisu.ini") << PlainByHand(true);
        std::ofstream(at.toStdString() + "Brisu.lst") << "!" << at.toStdString() << "photo.jpg\n";

        QProcess brisu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", ownRuntime.path());
        brisu.setProcessEnvironment(env);
        brisu.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brisu.start(at + "brisu", QStringList{});
        QVERIFY(brisu.waitForStarted(5000));
        const QString maps = QStringLiteral("/proc/%1/maps").arg(brisu.processId());
        auto mapped = [&] {
            // Read to its end: the file says it is empty, and comes a page at a time.
            std::ifstream file(maps.toStdString());
            std::stringstream text;
            text << file.rdbuf();
            return QString::fromStdString(text.str());
        };
        // The photo is read through the common decoder, which keeps the JPEG plug-in (the
        // skin's pictures are read through that plug-in alone, let go after each).
        auto read = [&] {
            const QString now = mapped();
            return now.contains("wbqall32.so") && now.contains("wbqjpg32.so");
        };
        QElapsedTimer waited;
        waited.start();
        while (!read() && waited.elapsed() < 10000) QThread::msleep(10);
        QVERIFY(read());
        QTest::qWait(200);
        const QString loaded = mapped();
        for (const char* library : {"libheif", "libde265", "libx265", "libdav1d", "libaom", "libjxl", "libraw",
                                    "libtiff", "libwebp", "libgif", "wbqheic32", "wbqdng32", "wbqtif32", "libSDL2",
                                    "libfluidsynth", "brisusound"})
            QVERIFY2(!loaded.contains(QLatin1String(library)), library);
        QCOMPARE(::kill(pid_t(brisu.processId()), SIGTERM), 0);
        QVERIFY(brisu.waitForFinished(5000));
    }

    void withoutADisplayOneLineAndAFailure() {
        QProcess brisu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        brisu.setProcessEnvironment(env);
        brisu.start(QString::fromStdString(ExecutableFolder() + "brisu"), {"/lst:nothing.lst"});
        QVERIFY(brisu.waitForFinished(10000));
        QCOMPARE(brisu.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(brisu.readAllStandardError());
        QCOMPARE(said.count('\n'), 1);
        QVERIFY(said.contains("display"));
    }
};

QTEST_MAIN(StartTest)
#include "start_test.moc"
