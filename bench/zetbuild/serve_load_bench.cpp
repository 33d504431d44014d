// zetbuild serve under load, with and without a client that holds idle
// connections: the example site served, then rounds of CLIENTS concurrent
// clients fetching its files for SECONDS each, every other round while one
// more client holds IDLE connections open from 127.0.0.2 and sends nothing
// on them (each one the server closes is opened again at once). The rounds
// alternate, so that a busy machine weighs on both kinds alike.
//
//   serve_load_bench --zetbuild PATH [--seconds 30] [--clients 200]
//                    [--idle 1000] [--rounds 2] [--warmup 10] [--keep DIR]
//
// A round of WARMUP seconds without idle connections comes first and is not
// counted: the server's first load grows its memory once (thread caches,
// the library's pools), which is no cost of idle connections.
// Each client fetches the files in turn, one request per connection, and
// checks every answer: status 200 and the very bytes of the first fetch.
// Reported per round: requests, requests a second, latency percentiles
// (connect to last byte), incomplete answers, connections the idle client
// opened, the server's resident memory before and after the round (after:
// once the idle connections are gone). Then the ratios against the targets:
//   p99 with idle connections / p99 without     at most 2
//   resident memory after / before, each round  within 10%
//   incomplete answers                          none
// The descriptor limit is raised to the system's for this program (and so
// for the server it starts).
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Settings {
  std::string zetbuild;
  std::string keep;
  int seconds = 30;
  int clients = 200;
  int idle = 1000;
  int rounds = 2;
  int warmup = 10;
};

unsigned long long now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (unsigned long long)t.tv_sec * 1000000ull + (unsigned long long)t.tv_nsec / 1000;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

long resident_kb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

// Every file under html/ whose path holds no name that begins with ".".
void list_files(const std::string &root, const std::string &below, std::vector<std::string> *files) {
  DIR *folder = opendir((root + below).c_str());
  if (!folder) return;
  for (dirent *entry = readdir(folder); entry; entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = below + "/" + entry->d_name;
    struct stat properties;
    if (stat((root + path).c_str(), &properties) != 0) continue;
    if (S_ISDIR(properties.st_mode)) {
      list_files(root, path, files);
    } else if (S_ISREG(properties.st_mode)) {
      files->push_back(path);
    }
  }
  closedir(folder);
}

int connect_from(const char *source, unsigned short port, bool blocking) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source, &local.sin_addr);
  if (bind(fd, (sockaddr *)&local, sizeof local) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in server = {};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (connect(fd, (sockaddr *)&server, sizeof server) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// One request on a connection of its own: the whole answer, or empty.
std::string fetch(unsigned short port, const std::string &path) {
  int fd = connect_from("127.0.0.1", port, true);
  if (fd < 0) return "";
  timeval timeout = {60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, (size_t)n);
  close(fd);
  return answer;
}

// The body of a 200 answer whose length is its Content-Length; "\x01"
// (no page holds it alone) for anything else.
std::string whole_body(const std::string &answer) {
  static const std::string kBad = "\x01";
  if (answer.compare(0, 13, "HTTP/1.1 200 ") != 0) return kBad;
  size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return kBad;
  std::string head = answer.substr(0, end);
  for (char &c : head) c = (char)tolower((unsigned char)c);
  size_t at = head.find("\r\ncontent-length: ");
  if (at == std::string::npos) return kBad;
  size_t length = strtoull(head.c_str() + at + 18, 0, 10);
  std::string body = answer.substr(end + 4);
  return body.size() == length ? body : kBad;
}

// A client that keeps `count` connections open from 127.0.0.2 and sends
// nothing; whichever the server closes is opened again.
struct IdleHolder {
  std::atomic<bool> stop{false};
  std::atomic<unsigned long long> opened{0};
  std::thread thread;

  void start(unsigned short port, int count) {
    thread = std::thread([this, port, count] {
      int poller = epoll_create1(EPOLL_CLOEXEC);
      std::vector<int> held;  // the open connections
      auto open_one = [&] {
        int fd = connect_from("127.0.0.2", port, false);
        if (fd < 0) return;
        epoll_event event = {};
        event.events = EPOLLRDHUP | EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
        held.push_back(fd);
        opened++;
      };
      while ((int)held.size() < count) open_one();
      epoll_event events[256];
      while (!stop) {
        int n = epoll_wait(poller, events, 256, 100);
        for (int i = 0; i < n; ++i) {
          int fd = events[i].data.fd;
          char byte;
          if (recv(fd, &byte, 1, MSG_DONTWAIT) > 0) continue;
          close(fd);
          held.erase(std::find(held.begin(), held.end(), fd));
        }
        while ((int)held.size() < count) open_one();
      }
      for (int fd : held) close(fd);
      close(poller);
    });
  }
  void finish() {
    stop = true;
    thread.join();
  }
};

struct Round {
  bool idle = false;
  unsigned long long requests = 0;
  unsigned long long incomplete = 0;
  unsigned long long idle_opened = 0;
  double p50_ms = 0, p99_ms = 0, max_ms = 0;
  long rss_before_kb = 0, rss_after_kb = 0;
  double seconds = 0;
};

Round run_round(const Settings &settings, int seconds, unsigned short port, int server_pid, bool idle,
                const std::vector<std::string> &paths, const std::map<std::string, std::string> &bodies) {
  Round round;
  round.idle = idle;
  round.rss_before_kb = resident_kb(server_pid);
  IdleHolder holder;
  if (idle) {
    holder.start(port, settings.idle);
    sleep(1);  // all held before the clients start
  }
  std::vector<std::vector<unsigned>> latencies(settings.clients);
  std::vector<unsigned long long> incomplete(settings.clients, 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  unsigned long long start = now_us();
  for (int c = 0; c < settings.clients; ++c) {
    clients.emplace_back([&, c] {
      for (size_t i = (size_t)c; !stop; ++i) {
        const std::string &path = paths[i % paths.size()];
        unsigned long long began = now_us();
        std::string body = whole_body(fetch(port, path));
        latencies[c].push_back((unsigned)(now_us() - began));
        if (body != bodies.at(path)) incomplete[c] += 1;
      }
    });
  }
  sleep((unsigned)seconds);
  stop = true;
  for (std::thread &client : clients) client.join();
  round.seconds = (double)(now_us() - start) / 1e6;
  if (idle) {
    round.idle_opened = holder.opened;
    holder.finish();
  }
  sleep(4);  // idle connections closed, the server at rest
  round.rss_after_kb = resident_kb(server_pid);
  std::vector<unsigned> all;
  for (int c = 0; c < settings.clients; ++c) {
    all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    round.incomplete += incomplete[c];
  }
  std::sort(all.begin(), all.end());
  round.requests = all.size();
  if (!all.empty()) {
    round.p50_ms = all[all.size() / 2] / 1000.0;
    round.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
    round.max_ms = all.back() / 1000.0;
  }
  return round;
}

bool parse(int argc, char **argv, Settings *settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--zetbuild") settings->zetbuild = value;
    else if (name == "--keep") settings->keep = value;
    else if (name == "--seconds") settings->seconds = atoi(value.c_str());
    else if (name == "--clients") settings->clients = atoi(value.c_str());
    else if (name == "--idle") settings->idle = atoi(value.c_str());
    else if (name == "--rounds") settings->rounds = atoi(value.c_str());
    else if (name == "--warmup") settings->warmup = atoi(value.c_str());
    else return false;
  }
  return !settings->zetbuild.empty() && argc % 2 == 1;
}

}  // namespace

int main(int argc, char **argv) {
  Settings settings;
  if (!parse(argc, argv, &settings)) {
    fprintf(stderr,
            "usage: serve_load_bench --zetbuild PATH [--seconds 30] [--clients 200] [--idle 1000] [--rounds 2] "
            "[--warmup 10] [--keep DIR]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < (rlim_t)(settings.idle + settings.clients + 100)) {
    fprintf(stderr, "serve_load_bench: only %llu descriptors may be open\n", (unsigned long long)limit.rlim_cur);
    return 2;
  }

  char folder[] = "/tmp/zet-serve-load-XXXXXX";
  std::string site = settings.keep.empty() ? mkdtemp(folder) : settings.keep;
  std::string copy = "rm -rf '" + site + "/site' && cp -r '" ZET_SOURCE_DIR "/examples/site' '" + site + "/site'";
  if (system(copy.c_str()) != 0) return 2;
  site += "/site";
  std::string log = site + "/serve-output.txt";
  int server = fork();
  if (server == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::string target = "targ_p=" + site + "/docs", root = "root_p=" + site;
    execl(settings.zetbuild.c_str(), settings.zetbuild.c_str(), target.c_str(), root.c_str(), "serve", "port=0",
          (char *)0);
    _exit(127);
  }
  unsigned short port = 0;
  for (int i = 0; i < 600 && !port; ++i) {
    std::string output = read_file(log);
    size_t at = output.find("http://127.0.0.1:");
    if (at != std::string::npos && output.find("(Ctrl+C stops)", at) != std::string::npos) {
      port = (unsigned short)atoi(output.c_str() + at + 17);
    }
    usleep(100 * 1000);
  }
  if (!port) {
    fprintf(stderr, "serve_load_bench: the server did not start:\n%s\n", read_file(log).c_str());
    kill(server, SIGKILL);
    return 2;
  }

  std::vector<std::string> paths;
  list_files(site + "/html", "", &paths);
  std::map<std::string, std::string> bodies;
  for (const std::string &path : paths) bodies[path] = whole_body(fetch(port, path));
  printf("serve_load_bench: %s, %zu files, %d clients for %d s a round, %d idle connections every other round\n",
         settings.zetbuild.c_str(), paths.size(), settings.clients, settings.seconds, settings.idle);
  printf("%-6s %-5s %10s %9s %9s %9s %9s %10s %10s %9s %9s\n", "round", "idle", "requests", "req/s", "p50 ms",
         "p99 ms", "max ms", "incomplete", "idle conns", "rss0 MB", "rss1 MB");

  long cold_kb = resident_kb(server);
  if (settings.warmup > 0) {
    Round warm = run_round(settings, settings.warmup, port, server, false, paths, bodies);
    printf("%-6s %-5s %10llu %9.0f %9.2f %9.2f %9.1f %10llu %10s %9.1f %9.1f\n", "warmup", "no", warm.requests,
           warm.requests / warm.seconds, warm.p50_ms, warm.p99_ms, warm.max_ms, warm.incomplete, "-",
           cold_kb / 1024.0, warm.rss_after_kb / 1024.0);
  }
  std::vector<Round> rounds;
  for (int r = 0; r < 2 * settings.rounds; ++r) {
    Round round = run_round(settings, settings.seconds, port, server, r % 2 == 1, paths, bodies);
    rounds.push_back(round);
    printf("%-6d %-5s %10llu %9.0f %9.2f %9.2f %9.1f %10llu %10llu %9.1f %9.1f\n", r + 1, round.idle ? "yes" : "no",
           round.requests, round.requests / round.seconds, round.p50_ms, round.p99_ms, round.max_ms,
           round.incomplete, round.idle_opened, round.rss_before_kb / 1024.0, round.rss_after_kb / 1024.0);
    fflush(stdout);
  }
  kill(server, SIGINT);
  int status = 0;
  waitpid(server, &status, 0);

  bool met = true;
  double worst_p99_ratio = 0, worst_rss_change = 0;
  unsigned long long incomplete = 0;
  for (size_t r = 0; r + 1 < rounds.size(); r += 2) {
    worst_p99_ratio = std::max(worst_p99_ratio, rounds[r + 1].p99_ms / rounds[r].p99_ms);
  }
  for (const Round &round : rounds) {
    double change = (double)round.rss_after_kb / (double)round.rss_before_kb - 1.0;
    if (std::abs(change) > std::abs(worst_rss_change)) worst_rss_change = change;
    incomplete += round.incomplete;
  }
  met &= worst_p99_ratio <= 2.0 && std::abs(worst_rss_change) <= 0.10 && incomplete == 0;
  printf("p99 with idle connections / p99 without (worst pair)   %.2f   target <= 2\n", worst_p99_ratio);
  printf("resident memory after / before a round (worst change)  %+.1f%%  target within 10%%\n",
         worst_rss_change * 100);
  printf("incomplete answers                                     %llu      target 0\n", incomplete);
  printf("resident memory at the end / before any load           %.1f MB / %.1f MB\n",
         rounds.back().rss_after_kb / 1024.0, cold_kb / 1024.0);
  printf("serve_load_bench: %s (server exit status %d)\n", met ? "targets met" : "TARGETS MISSED",
         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  if (settings.keep.empty()) system(("rm -rf '" + site.substr(0, site.size() - 5) + "'").c_str());
  return met ? 0 : 1;
}
