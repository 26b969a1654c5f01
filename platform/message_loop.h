// The main thread's message loop: serving pending messages, and the request to quit.
//
// The quit request stays pending until the application's event loop has ended (QCoreApplication
// emits aboutToQuit) or ClearQuitRequest is called, so code that serves messages inside a long
// wait can see that a quit was asked meanwhile, stop, and leave the request for the outer loop.
#pragma once

// Main thread only: handles the pending Qt events (when a QCoreApplication exists) and the pending
// requests of other threads.
void ProcessMessages();

// Asks the application's event loop to end with ExitCode (QCoreApplication::exit) and records the
// request. Posting it again while it is pending keeps it pending, with the new code.
void PostQuitMessage(int ExitCode);

// Whether a quit is pending, and its exit code. QCoreApplication::quit() counts too (code 0) once
// the main thread is known while the application exists.
bool QuitRequested();
int QuitExitCode();
void ClearQuitRequest();

// Records a quit the application asked for without PostQuitMessage, without asking again.
void NoteQuitRequest(int ExitCode);
