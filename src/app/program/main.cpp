// brisu: the slide show. "brisu /lst:ALBUM.lst" plays an album full screen; "brisu /c"
// opens the settings alone.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "picture_files.h"
#include "program_fonts.h"
#include "qt_translations.h"
#include "first_slide_read.h"
#include "program_paths.h"
#include "setup_skin.h"
#include "show_app.h"
#include "string_table.h"
#include "slide_reader.h"
#include "x11_screen_height.h"

namespace {
// Qt would stop inside its platform plug-in with a long message of its own.
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
// A decoder cannot be stopped in the middle: while a slide is still being read in the
// background the program leaves without waiting for it (the settings are written by then,
// and a RAW decoder's child process dies with it).
int Leave(int code) {
    if (SlideReadsRunning() > 0) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fputs("brisu: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it on a desktop or under xvfb-run\n",
                   stderr);
        return 1;
    }
    // The first slide is read meanwhile: the settings, the album and the read are plain
    // C++ and need no window system; the screen's height is asked of the X server directly.
    QCoreApplication::setApplicationName(QStringLiteral("Brisu"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brisu"));
    const std::string folder = ExecutableFolder();
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const std::string settingsPath = SettingsFilePath(QString::fromStdString(folder)).toStdString();
    // The dialogs' skin is read from there too (its pictures are plain C++ as well).
    auto skinRead = std::make_shared<std::promise<bool>>();
    std::future<bool> skin = skinRead->get_future();
    const auto readSkin = [skinRead, folder] { skinRead->set_value(SetupSkin(LoadString(501), folder)); };
    std::shared_ptr<PrefetchedRead> early;
    if (QtWillUseX11()) early = StartFirstSlideRead(arguments, folder, settingsPath, X11ScreenHeight, readSkin);
    // And the fonts' configuration is loaded meanwhile (the window's fonts wait for it),
    // and the single instance's lock tried.
    std::thread fontConfiguration(LoadFontConfiguration);
    InstanceGuard::LockTry lockTry = InstanceGuard::TryLockAhead();
    QApplication app(argc, argv);
    // Elsewhere (Wayland) the screen is known from here on: the read overlaps the window's
    // making still. (The screen the show will choose is guessed as the pointer's or the
    // first; a wrong guess is a read the show does not take.)
    if (!early) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const int height = screen ? int(std::lround(screen->geometry().height() * screen->devicePixelRatio())) : 0;
        early = StartFirstSlideRead(arguments, folder, settingsPath, [height] { return height; }, readSkin);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // The icon (whose reading loads Qt's picture plug-ins) once the first picture is on the
    // screen, or as soon as anything before it waits.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/brisu.png"))); });
    InstallQtItalian();
    SetProgramFontSubstitutes();
    // Meanwhile the fonts are made ready on a thread of their own; it ends before the
    // application object does.
    struct JoinedThread {
        std::thread Thread;
        ~JoinedThread() { Thread.join(); }
    } fonts{std::thread([&fontConfiguration] {
        fontConfiguration.join();
        WarmProgramFonts();
    })};

    // The arguments as bytes: a list's path is a file name, not necessarily valid text.
    CShowApp show(std::move(arguments), folder);
    show.UseEarlyRead(std::move(early));
    show.UseLockTry(std::move(lockTry));
    show.UseSkinAhead(std::move(skin));
    QObject::connect(&show, &CShowApp::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = show.Start() ? app.exec() : show.ExitCode();
    // The window has gone; the process goes too, without waiting for the sound device.
    show.EndSound();
    return Leave(code);
}
