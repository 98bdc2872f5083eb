// The signals that ask a program to end: SIGTERM (kill, logout, shutdown), SIGINT
// (Ctrl+C in the terminal) and SIGHUP (the terminal closed). Their handler only writes
// the signal's number into a pipe; the event loop reads it and reports Received, so the
// show ends as with Escape, on its own thread and with its settings written.
//
// The first signal of each kind is ours; the handler then gives the signal back to the
// system, so a second one ends a program that no longer answers.
#pragma once

#include <QObject>

class QSocketNotifier;

class EndSignals : public QObject {
    Q_OBJECT

public:
    // One per process: the handlers are the process's.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    // False when the pipe or the handlers could not be set up: the signals then keep the
    // system's meaning (they end the program at once).
    bool Installed() const { return Notifier != nullptr; }

signals:
    void Received(int signal);

private:
    void Read();

    QSocketNotifier* Notifier = nullptr;
};
