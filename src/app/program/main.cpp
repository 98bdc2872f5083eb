// brisu: the slide show. "brisu /lst:ALBUM.lst" plays an album full screen; "brisu /c"
// opens the settings alone.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

#include "picture_files.h"
#include "show_app.h"

namespace {
// Qt would stop inside its platform plug-in with a long message of its own.
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The faces the program names stand for the ones every desktop has.
void SetFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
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
    // The standard buttons of message boxes and dialogs read "Sì", "No", "OK", "Annulla".
    QTranslator qtItalian;
    if (qtItalian.load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtItalian);
    SetFontSubstitutes();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    CShowApp show(arguments, ExecutableFolder());
    QObject::connect(&show, &CShowApp::Finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!show.Start()) return show.ExitCode();
    return app.exec();
}
