// Threads of our own that never take a signal.
#pragma once
#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

// Starts body on a new thread with every signal blocked, so that signal handlers run only on the
// threads that expect them (the handler that removes temporary output files must run on a thread
// that blocks its signals while it changes their list). The caller's mask is kept.
template <class Body>
std::thread StartSignalFreeThread(Body&& body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    std::thread thread(std::forward<Body>(body));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
}
