/*
 * Records a signal by storing to an atomic flag, which callers poll and nothing here clears.
 */
#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

static std::atomic<bool> g_stop_requested;
static std::atomic<bool> g_caught;

static void note_stop(int signal_number) { g_stop_requested.store(true); }

void stop_signals_catch(void) {
  if (g_caught.exchange(true)) return;
  struct sigaction action = {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  // A blocking read resumes after the handler instead of failing with EINTR, so it does not return
  // early to let the flag be seen.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, 0);
  sigaction(SIGTERM, &action, 0);
}

bool stop_requested(void) { return g_stop_requested.load(); }
