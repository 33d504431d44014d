// File streaming service against a plain read loop, and the scanner's cost
// while it watches many unchanged files. Prints ratios; never fails.
//
// The plain loop can read the same files again; the service reads a file
// only on its first request, so it loads three trees of the same sizes, one
// per round. Each round runs both plain loops and then the service, and each
// side keeps its best round: both are measured the same way, and side by
// side, on a machine shared with other work.
//
//   streaming_bench [files=20000] [watched=100000] [idle_seconds=5]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/format.h"
#include "platform/files.h"
#include "platform/startup.h"
#include "platform/streaming.h"
#include "platform/threads.h"

static char g_root[] = "/tmp/zet_bench_XXXXXX";
static u64 g_tree_size = 1;  // files per tree; file i has the size of file i % g_tree_size

static String bench_path(Arena *arena, u64 i) {
  return string_format(arena, "%s/d%llu/f%llu.zet", g_root, (unsigned long long)(i / 1000),
                       (unsigned long long)(i % 1000));
}

// Files of 200 to 4000 bytes, all different; every tree has the same sizes.
static void generate_tree(u64 from, u64 to) {
  ArenaMark scratch = scratch_begin();
  static char text[4096];
  for (u64 i = from; i < to; ++i) {
    ArenaMark mark = mark_begin(scratch.arena);
    if (i % 1000 == 0 || i == from) {
      String folder = string_format(scratch.arena, "%s/d%llu", g_root, (unsigned long long)(i / 1000));
      mkdir((const char *)folder.data, 0755);
    }
    u64 size = 200 + (i % g_tree_size * 7919) % 3800;
    for (u64 k = 0; k < size; ++k) text[k] = (char)('a' + (i + k * 13) % 26);
    u64 n = (u64)snprintf(text, 32, "file %llu ", (unsigned long long)i);
    text[n] = ' ';
    int fd = open((const char *)bench_path(scratch.arena, i).data, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (write(fd, text, size) < 0) {
      }
      close(fd);
    }
    mark_end(mark);
  }
  scratch_end(scratch);
}

// The peer: open, size, read, close, the buffer reused for the next file.
static u64 plain_read_range(u64 from, u64 to) {
  ArenaMark scratch = scratch_begin();
  u64 total = 0;
  for (u64 i = from; i < to; ++i) {
    ArenaMark mark = mark_begin(scratch.arena);
    total += file_read_all(scratch.arena, bench_path(scratch.arena, i)).size;
    mark_end(mark);
  }
  scratch_end(scratch);
  return total;
}

static u64 plain_read_all(u64 count) { return plain_read_range(0, count); }

// The same loop keeping every file, in fresh memory faulted in a small page
// at a time: what storing costs without huge pages.
static u64 plain_read_keeping(u64 count) {
  Arena *kept = arena_create_sized(GB(64), MB(2));
  ArenaMark scratch = scratch_begin();
  u64 total = 0;
  for (u64 i = 0; i < count; ++i) {
    ArenaMark mark = mark_begin(scratch.arena);
    total += file_read_all(kept, bench_path(scratch.arena, i)).size;
    mark_end(mark);
  }
  scratch_end(scratch);
  arena_release(kept);
  return total;
}

static u64 cpu_us_of(const rusage &usage) {
  return (u64)usage.ru_utime.tv_sec * 1000000 + (u64)usage.ru_utime.tv_usec + (u64)usage.ru_stime.tv_sec * 1000000 +
         (u64)usage.ru_stime.tv_usec;
}

// Wall time, the calling thread's processor time (the steadier one on a
// machine shared with other work) and page faults, and the processor time
// of all threads: the service's own threads may take work off the caller.
struct Timing {
  u64 wall_us;
  u64 cpu_us;
  u64 faults;
  u64 all_threads_cpu_us;
};

static Timing timing_now(void) {
  rusage thread, process;
  getrusage(RUSAGE_THREAD, &thread);
  getrusage(RUSAGE_SELF, &process);
  return Timing{clock_us(), cpu_us_of(thread), (u64)thread.ru_minflt, cpu_us_of(process)};
}

static Timing timing_since(Timing start) {
  Timing now = timing_now();
  return Timing{now.wall_us - start.wall_us, now.cpu_us - start.cpu_us, now.faults - start.faults,
                now.all_threads_cpu_us - start.all_threads_cpu_us};
}

// Each figure on its own: the least of each over the runs.
static Timing timing_best(Timing a, Timing b) {
  return Timing{MIN(a.wall_us, b.wall_us), MIN(a.cpu_us, b.cpu_us), MIN(a.faults, b.faults),
                MIN(a.all_threads_cpu_us, b.all_threads_cpu_us)};
}

static const Timing kNoTiming = {U64_MAX, U64_MAX, U64_MAX, U64_MAX};

typedef u64 ReadLoop(u64 count);

static Timing timed_run(ReadLoop *loop, u64 count) {
  Timing start = timing_now();
  loop(count);
  return timing_since(start);
}

// Every file asked for once, as the build's first pass does.
static u64 service_read_all(u64 from, u64 to) {
  ArenaMark scratch = scratch_begin();
  u64 total = 0;
  for (u64 i = from; i < to; ++i) {
    ArenaMark mark = mark_begin(scratch.arena);
    total += content_get(file_request(bench_path(scratch.arena, i), DEADLINE_NONE).key).size;
    mark_end(mark);
  }
  scratch_end(scratch);
  return total;
}

static void print_timing(const char *name, Timing t) {
  console_print("  %-26s wall %8.1f ms   cpu %8.1f ms   faults %6llu   all threads cpu %8.1f ms\n", name,
                t.wall_us / 1000.0, t.cpu_us / 1000.0, (unsigned long long)t.faults, t.all_threads_cpu_us / 1000.0);
}

static void print_ratio(const char *name, Timing a, Timing b, const char *note) {
  console_print("  %-26s wall %5.2f   cpu %5.2f   all threads cpu %5.2f%s\n", name,
                (double)a.wall_us / (double)b.wall_us, (double)a.cpu_us / (double)b.cpu_us,
                (double)a.all_threads_cpu_us / (double)b.all_threads_cpu_us, note);
}

static u64 process_cpu_us(void) { return timing_now().all_threads_cpu_us; }

static u64 option(ArgTable *table, const char *name, u64 fallback) {
  String value = arg_value(table, string_from_cstring(name));
  return value.size ? strtoull((const char *)value.data, 0, 10) : fallback;
}

static const u64 kServiceTrees = 3;

static int bench(ArgTable *table) {
  u64 files = MAX((u64)1, option(table, "files", 20000));
  u64 trees_end = files * kServiceTrees;
  u64 watched = MAX(trees_end, option(table, "watched", 100000));
  u64 idle_seconds = MAX((u64)1, option(table, "idle_seconds", 5));
  if (!mkdtemp(g_root)) return 1;

  g_tree_size = files;
  generate_tree(0, trees_end);
  u64 plain_bytes = plain_read_all(files);  // warms the page cache
  plain_read_range(files, trees_end);       // and for the other trees
  Timing plain = kNoTiming;
  Timing keeping = kNoTiming;
  Timing service = kNoTiming;
  bool bytes_differ = false;
  for (u64 tree = 0; tree < kServiceTrees; ++tree) {
    plain = timing_best(plain, timed_run(plain_read_all, files));
    keeping = timing_best(keeping, timed_run(plain_read_keeping, files));
    // Only the first request of a file reads it: each round a new tree.
    Timing start = timing_now();
    u64 service_bytes = service_read_all(tree * files, (tree + 1) * files);
    service = timing_best(service, timing_since(start));
    bytes_differ |= service_bytes != plain_bytes;
  }
  console_print("load %llu files (%llu bytes)%s\n", (unsigned long long)files, (unsigned long long)plain_bytes,
                bytes_differ ? ", BYTES DIFFER" : "");
  print_timing("plain read loop", plain);
  print_timing("plain loop keeping all", keeping);
  print_timing("streaming service", service);
  print_ratio("service / plain read", service, plain, "   (target <= 1.20)");
  print_ratio("service / keeping all", service, keeping, "");

  generate_tree(trees_end, watched);
  service_read_all(trees_end, watched);
  sleep_ms(500);  // let the last loads finish
  u64 idle_cpu = process_cpu_us();
  u64 idle_wall = clock_us();
  sleep_ms(idle_seconds * 1000);
  idle_cpu = process_cpu_us() - idle_cpu;
  idle_wall = clock_us() - idle_wall;
  console_print("idle with %llu watched files: %.2f%% of one core over %llu s (target < 5%%)\n",
                (unsigned long long)watched, 100.0 * (double)idle_cpu / (double)idle_wall,
                (unsigned long long)idle_seconds);

  String command = string_format(context_current()->scratch[0], "rm -rf '%s'", g_root);
  if (system((const char *)command.data) != 0) {
  }
  return 0;
}

int main(int argc, char **argv) {
  return run_main_thread(bench, argc, argv);
}
