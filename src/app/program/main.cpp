// brisu: the slide show. "brisu /lst:ALBUM.lst" plays an album full screen; "brisu /c"
// opens the settings alone.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "picture_files.h"
#include "program_fonts.h"
#include "qt_translations.h"
#include "first_slide_read.h"
#include "program_paths.h"
#include "show_app.h"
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
    std::shared_ptr<PrefetchedRead> early =
        StartFirstSlideRead(arguments, folder, SettingsFilePath(QString::fromStdString(folder)).toStdString(),
                            X11ScreenHeight);
    // And the fonts' configuration is loaded meanwhile (the window's fonts wait for it),
    // and the single instance's lock tried.
    std::thread fontConfiguration(LoadFontConfiguration);
    InstanceGuard::LockTry lockTry = InstanceGuard::TryLockAhead();
    QApplication app(argc, argv);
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
    QObject::connect(&show, &CShowApp::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = show.Start() ? app.exec() : show.ExitCode();
    // The window has gone; the process goes too, without waiting for the sound device.
    show.EndSound();
    return Leave(code);
}
