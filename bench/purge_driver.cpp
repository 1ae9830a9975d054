// Purges the messages of the aliases given from messages.dat in the given
// directory, as a save does (the old file kept in velkbak), and prints the
// wall time and the peak resident memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup_run.h"
#include "roster/message_file.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: purge_driver DIR ALIAS...\n");
    return 2;
  }
  velk::test::ScriptedKeys keys;
  velk::Console console(keys, nullptr);
  velk::Program program(console, argv[1],
                        velk::Platform{nullptr, std::make_shared<velk::BackupRun>("20261222-120000")});
  auto start = std::chrono::steady_clock::now();
  velk::PurgePlayerMessages(program, std::vector<std::string>(argv + 2, argv + argc));
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("purge_seconds %.3f\npeak_rss_kib %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
