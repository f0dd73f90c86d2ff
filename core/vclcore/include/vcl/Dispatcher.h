// The main-thread dispatcher: how worker threads reach the main thread, which owns every window.
//
// Synchronize(method) runs the method at once when called on the main thread; from any other
// thread it queues the method, wakes the main thread and waits until the main thread has run it
// (an exception it raises is raised again in the waiting thread). Queue(method) queues without
// waiting. The main thread runs the queue in CheckSynchronize, which the default wake hook
// reaches through a QEvent posted to a dispatcher object living in the QCoreApplication's thread,
// and which TThread::WaitFor keeps calling while the main thread waits for a worker, so a worker
// inside Synchronize never deadlocks a main thread that waits for it.
//
// Exceptions that nobody else catches (from queued methods, from thread termination) go to
// ApplicationHandleException, whose handler the widget layer replaces to show a message; the
// default writes a trace line.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

class TObject;

// The thread that started the program (the one that ran the static initialisers).
std::thread::id MainThreadID();
bool IsMainThread();

void Synchronize(std::function<void()> method);
void Queue(std::function<void()> method);

// Runs everything queued for the main thread; true when something ran. With a timeout, first
// waits up to that long for the synchronisation event (a queued method or a finished thread).
// Raises EThread when called off the main thread.
bool CheckSynchronize(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

// Sets the synchronisation event: a main thread waiting in CheckSynchronize or WaitFor wakes.
void SignalSyncEvent();

// Called (on the queuing thread) whenever a method is queued, to make the main thread run
// CheckSynchronize. An empty hook restores the default.
void SetWakeMainThread(std::function<void()> wake);

using TExceptionHandler = std::function<void(TObject* sender, std::exception_ptr error)>;
// Replaces the application's exception handler; an empty one restores the trace line.
void SetApplicationExceptionHandler(TExceptionHandler handler);
void ApplicationHandleException(TObject* sender, std::exception_ptr error);
