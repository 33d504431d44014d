/*
 * Runs shell commands under a time limit and an optional memory cap, and gives the fault tests
 * their document text and output checks. A site's build goes through run_bounded, which writes the
 * command to a script in a new temporary folder, runs it under timeout and reads back the status
 * and the captured output.
 */
#include "tests/faults/fault_site.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

std::string quoted(const std::string &path) { return "'" + path + "'"; }

// The part of a file from offset, at most size bytes.
std::string file_part(const std::string &path, unsigned long long offset, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg((std::streamoff)offset);
  std::string part(size, '\0');
  in.read(&part[0], (std::streamsize)size);
  // A read that meets the end of the file early leaves zero bytes in the buffer, so it is cut to
  // what was read.
  part.resize((size_t)in.gcount());
  return part;
}

// A watchdog beside the command: the resident memory of the run's process
// group (the one timeout makes) is summed every 100 ms, and past the cap
// the group's processes are killed, the watchdog and timeout excepted.
std::string memory_watchdog(const std::string &command_script, int memory_mb) {
  // ps counts in KiB, so a cap of 2048 MB is compared as 2097152. The final wait hands on the
  // command's own exit status.
  return "sh '" + command_script + "' &\nchild=$!\ngroup=$(ps -o pgid= $$ | tr -d ' ')\n"
         "while kill -0 $child 2>/dev/null; do\n"
         "  rss=$(ps -e -o pgid=,rss= | awk -v g=$group '$1 == g {s += $2} END {print s + 0}')\n"
         "  if [ \"$rss\" -gt " + std::to_string(memory_mb * 1024) + " ]; then\n"
         "    echo \"[memory cap of " + std::to_string(memory_mb) + " MB reached]\"\n"
         "    kill -9 $(ps -e -o pgid=,pid= | awk -v g=$group -v me=$$ -v up=$PPID '$1 == g && $2 != me && $2 != up "
         "{print $2}') 2>/dev/null\n"
         "    exit 137\n"
         "  fi\n"
         "  sleep 0.1\n"
         "done\n"
         "wait $child\n";
}

}  // namespace

BoundedRun run_bounded(const std::string &command, int seconds, int memory_mb) {
  std::string dir = make_temp_dir("run");
  std::string script = dir + "/run.sh", out_file = dir + "/out.txt";
  if (memory_mb) {
    // In a file of its own the command needs no escaping inside the watchdog script.
    write_text_file(dir + "/command.sh", command + "\n");
    write_text_file(script, memory_watchdog(dir + "/command.sh", memory_mb));
  } else {
    write_text_file(script, command + "\n");
  }
  // A command that outlives the first signal is killed five seconds later.
  std::string line = "timeout -k 5 " + std::to_string(seconds) + " sh " + quoted(script) + " > " + quoted(out_file) +
                     " 2>&1";
  int raw = system(line.c_str());
  BoundedRun run = {};
  // A shell ended by a signal is shown as 128 plus its number, so signal 9 gives 137.
  run.exit_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  struct stat st = {};
  run.output_size = stat(out_file.c_str(), &st) == 0 ? (unsigned long long)st.st_size : 0;
  const size_t keep = 1 << 16;
  // Up to 131072 bytes are kept whole; beyond that, the first and last 65536.
  if (run.output_size <= 2 * keep) {
    run.output = read_text_file(out_file);
  } else {
    run.output = file_part(out_file, 0, keep) + "\n[...]\n" + file_part(out_file, run.output_size - keep, keep);
  }
  unlink(out_file.c_str());
  return run;
}

BoundedRun FaultSite::build(const std::string &options, int seconds, const std::string &environment,
                            int memory_mb) const {
  // The settings stand directly before the command, so they must end with a space.
  return run_bounded(environment + build_command(options), seconds, memory_mb);
}

std::string published_document(const std::string &output_path, const std::vector<std::string> &paragraphs) {
  std::string text = "``\noutput_path: \"" + output_path + "\"\n``\nHeading\n";
  for (const std::string &paragraph : paragraphs) text += "  " + paragraph + "\n";
  return text;
}

bool is_whole_page(const std::string &text) {
  const std::string start = "<!DOCTYPE html >", end = "</html>";
  // The size is compared first because the subtraction below would wrap around on a shorter text.
  return text.rfind(start, 0) == 0 && text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string build_summary(int parsed, int produced) {
  return "  ZET (parsing):    " + std::to_string(parsed) + " files processed.\n  HTML (production)  " +
         std::to_string(produced) + " HTML files produced.\n  All done. program terminated.";
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  // Matches do not overlap: "aa" is found twice in "aaaa". The part must not be empty, or the
  // search would not advance.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}
