#include "app/terminationwatcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A signal handler may only write to a file descriptor; the event loop
// reads the other end.
int signalPipe[2] = {-1, -1};
// Set by the handler: the program has been asked to end.
volatile std::sig_atomic_t signalled = 0;
} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    signalled = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // Nobody reads once the event loop has ended: a handler that blocked on
    // a full socket would hang the shutdown.
    ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
    notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationWatcher::onNotified);

    struct sigaction action = {};
    action.sa_handler = &TerminationWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A hang-up ignored from the start (nohup) stays ignored.
    struct sigaction hangUp = {};
    ::sigaction(SIGHUP, nullptr, &hangUp);
    watchesHangUp = hangUp.sa_handler != SIG_IGN;
    if (watchesHangUp)
        ::sigaction(SIGHUP, &action, nullptr);
}

TerminationWatcher::~TerminationWatcher()
{
    // Asked to end, the program stays in the handler's hands to its end.
    if (signalled)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (watchesHangUp)
        std::signal(SIGHUP, SIG_DFL);
}

void TerminationWatcher::onSignal(int)
{
    // The interrupted code may be about to read errno.
    const int interruptedErrno = errno;
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = interruptedErrno;
}

void TerminationWatcher::onNotified()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    // The window decides when the program ends: never before a ride is stored.
    emit sig_terminationRequested();
}
