// Another start of the program, as far as the single instance goes: acquires, reports
// "listening" on stdout, and ends with "ended" when asked to. "--crash" ends at once
// without releasing anything, as a crashed show would; "--wait MS" sets the hand-over wait.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "instance_guard.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int waitMs = 5000;
    if (const qsizetype i = args.indexOf("--wait"); i > 0 && i + 1 < args.size()) waitMs = args[i + 1].toInt();
    InstanceGuard guard;
    QElapsedTimer took;
    took.start();
    guard.Acquire(waitMs);
    std::printf("listening %d %lld\n", guard.HoldsLock() ? 1 : 0, static_cast<long long>(took.elapsed()));
    std::fflush(stdout);
    if (args.contains("--crash")) _exit(3);
    QObject::connect(&guard, &InstanceGuard::EndRequested, &app, [] {
        std::printf("ended\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
