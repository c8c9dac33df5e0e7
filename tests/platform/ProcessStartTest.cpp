#include "platform/ProcessStart.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/FileApi.h"
#include "tests/support/TestFiles.h"

namespace {

// The child's exit codes: each names the first thing that went otherwise than it should.
enum ChildExit { kWritesFailedAsOnAFullDisk = 0, kNotOpened = 10, kLimitNotSet, kFirstWrite, kSecondWrite };

// In a child process that starts with SIGXFSZ at its default action, as a program does: runs
// the start-up step each program's main runs first when asked, limits files to 4,096 bytes
// and writes 8,192 bytes into path, then 1 more. Answers the child's wait status.
int WritePastTheLimitInAChild(const std::string& path, bool startUp) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    if (startUp) plat::PrepareProcess();
    plat::OpenRecord record;
    const plat::FileHandle h = plat::OpenFile(path, record, OF_CREATE | OF_READWRITE);
    if (h == plat::kNoHandle) _exit(kNotOpened);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kLimitNotSet);
    const std::vector<char> bytes(8192, 'x');
    // The part that fits, as a write that fills the disk part-way answers it; then nothing.
    if (plat::WriteHandle(h, bytes.data(), 8192) != 4096) _exit(kFirstWrite);
    if (plat::WriteHandle(h, bytes.data(), 1) != -1 || errno != EFBIG) _exit(kSecondWrite);
    _exit(kWritesFailedAsOnAFullDisk);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) ADD_FAILURE() << "no child process";
  return status;
}

}  // namespace

// A write past the file-size limit fails after the start-up step, as on a full disk, and the
// program lives on to say so; without the step the signal the write raises ends the process.
TEST(ProcessStart, AWritePastTheFileSizeLimitFailsAndTheProgramLives) {
  testing_support::TempDir dir;
  const int status = WritePastTheLimitInAChild(dir.File("started.bin"), true);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), kWritesFailedAsOnAFullDisk);
  EXPECT_EQ(testing_support::FileSize(dir.File("started.bin")), 4096);

  const int bare = WritePastTheLimitInAChild(dir.File("bare.bin"), false);
  ASSERT_TRUE(WIFSIGNALED(bare));
  EXPECT_EQ(WTERMSIG(bare), SIGXFSZ);
}
