// brisu: the slide show. "brisu /lst:ALBUM.lst" plays an album full screen; "brisu /c"
// opens the settings alone.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "picture_files.h"
#include "program_fonts.h"
#include "qt_translations.h"
#include "show_app.h"

namespace {
// Qt would stop inside its platform plug-in with a long message of its own.
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
}  // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fputs("brisu: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it on a desktop or under xvfb-run\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisu"));
    QApplication::setOrganizationName(QStringLiteral("Brisu"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brisu.png")));
    InstallQtItalian();
    SetProgramFontSubstitutes();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    CShowApp show(arguments, ExecutableFolder());
    QObject::connect(&show, &CShowApp::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!show.Start()) return show.ExitCode();
    return app.exec();
}
