/*
 * Starts a program by fork and exec and follows it through its process id. The constructor
 * prepares the arrays, the child sets up files, user, folder and limits before exec, and the
 * parent keeps the id. Collecting the exit sets the id to -1, after which signal and waitForExit
 * do nothing.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "test_support.h"

namespace e2e {

namespace {

// In the child, between fork and exec: only what is safe there, ending in _exit on any failure.
[[noreturn]] void becomeProgram(const ChildOptions& o, const std::vector<char*>& argv, const std::vector<char*>& envp) {
  // Opened before the user and folder change, so relative names start from the test's folder and
  // the files are made with its rights.
  const int out = open(o.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = o.stderrFile == o.stdoutFile ? out : open(o.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(err, 2);
  // Groups go first: after setuid the process has no right left to change them.
  if (o.user != 0 && (setgroups(0, nullptr) != 0 || setgid(o.user) != 0 || setuid(o.user) != 0)) _exit(125);
  if (chdir(o.folder.c_str()) != 0) _exit(126);
  if (o.addressSpaceLimit) {
    const rlimit limit{o.addressSpaceLimit, o.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (o.noCoreFile) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  if (o.onlyThisEnvironment) execve(o.program.c_str(), argv.data(), envp.data());
  else execv(o.program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
  // Everything the child needs is made before the fork.
  std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
  for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once env is full, because a growing vector moves its strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ != 0) return;
  if (!options.onlyThisEnvironment) {
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : options.unset) unsetenv(name.c_str());
  }
  becomeProgram(options, argv, envp);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void ChildProcess::signal(int number) {
  // With -1, kill would signal every process the test may reach.
  if (pid_ > 0) kill(pid_, number);
}

// Polls without blocking, so 0 seconds still asks once. Death by signal 11 gives 128 + 11 = 139.
// code is written only when this returns true.
bool ChildProcess::waitForExit(double seconds, int* code) {
  const double until = testsupport::secondsNow() + seconds;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (testsupport::secondsNow() > until) return false;
    testsupport::pause(0.05);
  }
  return false;
}

bool ChildProcess::waitForText(const std::string& fileName, const std::string& text, double seconds, int* code) {
  bool found = false;
  testsupport::waitUntil(seconds, [&] {
    found = testsupport::readFile(fileName).find(text) != std::string::npos;
    return found || waitForExit(0, code);
  });
  return found;
}

}  // namespace e2e
