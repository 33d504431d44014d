// Threads, locks, condition variables and the microsecond clock. Objects come
// from process-wide pools and live until the process ends; no thread is ever
// joined. Timed waits take an absolute deadline on clock_us(); DEADLINE_NONE
// waits without limit.
#pragma once

#include "foundation/arena.h"

typedef void ThreadEntry(u64 argument);

struct Thread;
struct Mutex;
struct RwLock;
struct CondVar;

// Creates the four object pools; called once by process start-up. Creating
// an object before then still works (the pools are made on first use).
void thread_pools_init(void);

u64 clock_us(void);
// The processors this process may run on (at least 1).
u64 processor_count(void);
void sleep_ms(u64 milliseconds);

Thread *thread_start(u64 argument, ThreadEntry *entry);
// Names the calling thread: stored (at most 64 bytes) in its context and
// handed to the system (which keeps at most 15 bytes).
void thread_set_name(const char *format, ...);

Mutex *mutex_create(void);
void mutex_lock(Mutex *m);
void mutex_unlock(Mutex *m);

RwLock *rwlock_create(void);
void rwlock_lock_exclusive(RwLock *l);
void rwlock_unlock_exclusive(RwLock *l);
void rwlock_lock_shared(RwLock *l);
void rwlock_unlock_shared(RwLock *l);

CondVar *cond_create(void);
// Both return false at once when the deadline is not later than now, false on
// a time-out, true on a wake-up (or a spurious one). Callers re-check.
bool cond_wait_mutex(CondVar *cv, Mutex *m, u64 deadline);
bool cond_wait_shared(CondVar *cv, RwLock *l, u64 deadline);
bool cond_wait_exclusive(CondVar *cv, RwLock *l, u64 deadline);
void cond_wake_all(CondVar *cv);

// Body of every thread other than the main one: context in, entry, context out.
void run_thread(ThreadEntry *entry, u64 argument);
