/*
 * Keeps the quit request in two atomics that any thread may read or set, and serves the main
 * thread's Qt events and queued requests when asked.
 */
#include "platform/message_loop.h"

#include <QCoreApplication>

#include <atomic>

#include "platform/main_thread.h"

namespace {

std::atomic<bool> quitRequested{false};
std::atomic<int> quitExitCode{0};

} // namespace

void ProcessMessages() {
    if (QCoreApplication::instance() != nullptr && IsMainThread())
        QCoreApplication::processEvents();
    CheckSynchronize();
}

void PostQuitMessage(int ExitCode) {
    NoteQuitRequest(ExitCode);
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::exit(ExitCode);
}

bool QuitRequested() {
    return quitRequested.load();
}

int QuitExitCode() {
    return quitExitCode.load();
}

void ClearQuitRequest() {
    quitRequested = false;
    quitExitCode = 0;
}

void NoteQuitRequest(int ExitCode) {
    // The code is stored before the flag, so a thread that sees the flag set reads this code or a
    // later one.
    quitExitCode = ExitCode;
    quitRequested = true;
}
