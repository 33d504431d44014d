#include "platform/threads.h"

#include <pthread.h>
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "foundation/format.h"

struct Thread {
  pthread_t handle;
  u64 id;
  u64 argument;
  ThreadEntry *entry;
};

struct Mutex {
  std::mutex m;
};

struct RwLock {
  std::shared_mutex l;
};

// A condition variable that waits with any kind of lock held. Like
// std::condition_variable_any, but its inner mutex lives in the record
// itself: that one allocates it on the heap, which leak checkers report since
// the records live in arenas and are never destroyed.
struct CondVar {
  std::mutex inner;
  std::condition_variable cv;
};

namespace {

struct ObjectPool {
  std::mutex lock;
  Arena *arena;
};

ObjectPool g_thread_pool, g_mutex_pool, g_rwlock_pool, g_cond_pool;

template <typename T>
T *pool_take(ObjectPool *pool) {
  std::lock_guard<std::mutex> guard(pool->lock);
  if (!pool->arena) pool->arena = arena_create_sized(KB(256), 4096);
  void *memory = arena_push_zero(pool->arena, sizeof(T), alignof(T));
  return new (memory) T();
}

void *thread_main(void *parameter) {
  Thread *thread = (Thread *)parameter;
  run_thread(thread->entry, thread->argument);
  return 0;
}

// Wraps an exclusive or shared hold of an RwLock as a BasicLockable so that
// a wait can release and retake it in the same mode.
struct SharedHold {
  RwLock *l;
  void lock() { l->l.lock_shared(); }
  void unlock() { l->l.unlock_shared(); }
};

// The inner mutex is taken before the caller's lock is let go, and a wake-up
// takes it too, so a wake-up between the two cannot be missed.
template <typename Lockable>
bool wait_until_deadline(CondVar *cv, Lockable &lock, u64 deadline) {
  u64 now = clock_us();
  if (deadline <= now) return false;
  std::unique_lock<std::mutex> inner(cv->inner);
  lock.unlock();
  bool woken = true;
  if (deadline == DEADLINE_NONE) {
    cv->cv.wait(inner);
  } else {
    u64 ms = (deadline - now) / 1000;
    woken = cv->cv.wait_for(inner, std::chrono::milliseconds(ms)) == std::cv_status::no_timeout;
  }
  inner.unlock();
  lock.lock();
  return woken;
}

}  // namespace

void thread_pools_init(void) {
  for (ObjectPool *pool : {&g_thread_pool, &g_mutex_pool, &g_rwlock_pool, &g_cond_pool}) {
    std::lock_guard<std::mutex> guard(pool->lock);
    if (!pool->arena) pool->arena = arena_create_sized(KB(256), 4096);
  }
}

u64 clock_us(void) {
  timespec t;
  if (clock_gettime(CLOCK_MONOTONIC, &t) != 0) return 0;
  return (u64)t.tv_sec * 1000000ull + (u64)t.tv_nsec / 1000ull;
}

void sleep_ms(u64 milliseconds) {
  timespec t = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

Thread *thread_start(u64 argument, ThreadEntry *entry) {
  Thread *thread = pool_take<Thread>(&g_thread_pool);
  thread->argument = argument;
  thread->entry = entry;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_create(&thread->handle, &attributes, thread_main, thread);
  pthread_attr_destroy(&attributes);
  thread->id = (u64)thread->handle;
  return thread;
}

void run_thread(ThreadEntry *entry, u64 argument) {
  ThreadContext *context = context_create();
  context->is_main = 0;
  context_install(context);
  entry(argument);
  context_release(context);
}

void thread_set_name(const char *format, ...) {
  ThreadContext *context = context_current();
  char name[256];
  va_list args;
  va_start(args, format);
  u64 size = format_to_buffer(name, sizeof name, format, args);
  va_end(args);
  if (size >= sizeof name) size = sizeof name - 1;
  if (context) {
    context->name_size = MIN(size, (u64)sizeof context->name);
    memcpy(context->name, name, context->name_size);
  }
  char system_name[16];
  u64 n = MIN(size, (u64)15);
  memcpy(system_name, name, n);
  system_name[n] = 0;
  pthread_setname_np(pthread_self(), system_name);  // a refusal is ignored
}

Mutex *mutex_create(void) { return pool_take<Mutex>(&g_mutex_pool); }
void mutex_lock(Mutex *m) { m->m.lock(); }
void mutex_unlock(Mutex *m) { m->m.unlock(); }

RwLock *rwlock_create(void) { return pool_take<RwLock>(&g_rwlock_pool); }
void rwlock_lock_exclusive(RwLock *l) { l->l.lock(); }
void rwlock_unlock_exclusive(RwLock *l) { l->l.unlock(); }
void rwlock_lock_shared(RwLock *l) { l->l.lock_shared(); }
void rwlock_unlock_shared(RwLock *l) { l->l.unlock_shared(); }

CondVar *cond_create(void) { return pool_take<CondVar>(&g_cond_pool); }

bool cond_wait_mutex(CondVar *cv, Mutex *m, u64 deadline) {
  std::unique_lock<std::mutex> lock(m->m, std::adopt_lock);
  bool woken = wait_until_deadline(cv, lock, deadline);
  lock.release();
  return woken;
}

bool cond_wait_shared(CondVar *cv, RwLock *l, u64 deadline) {
  SharedHold hold{l};
  return wait_until_deadline(cv, hold, deadline);
}

bool cond_wait_exclusive(CondVar *cv, RwLock *l, u64 deadline) {
  std::unique_lock<std::shared_mutex> lock(l->l, std::adopt_lock);
  bool woken = wait_until_deadline(cv, lock, deadline);
  lock.release();
  return woken;
}

void cond_wake_all(CondVar *cv) {
  std::lock_guard<std::mutex> inner(cv->inner);
  cv->cv.notify_all();
}

u64 processor_count(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return (u64)count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (u64)online : 1;
}
