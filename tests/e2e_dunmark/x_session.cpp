/*
 * Starts an X server and child programs with fork and exec, runs shell tools against that display,
 * and turns their output into pictures and text. The server's display name goes into runOnDisplay,
 * which fetches the screenshots whose pixels readText then decodes. XServer and Child each own a
 * process id and end and reap it in their destructors, so a server must outlive the programs that
 * draw on it.
 */
#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "voxel/image/font8x8.h"

namespace e2e {

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

XServer::XServer(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // The pipe's write end has no close-on-exec flag, so Xvfb inherits it under this same number.
    const std::string fd = std::to_string(fds[1]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this close the parent would itself hold the pipe open, and the read below would never
  // see its end if Xvfb failed to start.
  close(fds[1]);
  // Xvfb writes the display number it took once it is ready for clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

Child::Child(const ChildOptions& options) {
  pid_ = fork();
  if (pid_ != 0) return;
  if (chdir(options.folder.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : options.unset) unsetenv(name.c_str());
  // Set after the fork, so the limit binds the child and survives exec, while the test itself
  // stays unlimited.
  if (options.addressSpaceLimit) {
    rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  int out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
  for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(options.program.c_str(), argv.data());
  _exit(127);
}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
}

bool Child::waitForExit(double seconds, int* code) {
  const double until = now() + seconds;
  while (pid_ > 0) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once reaped, the id may be given to another process; forgetting it keeps the destructor
      // from killing a stranger. Later calls then return false and leave code alone.
      pid_ = -1;
      *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (now() > until) return false;
    pause(0.05);
  }
  return false;
}

std::string runOnDisplay(const std::string& display, const std::string& command, int* status) {
  // The shell applies this assignment to the first command of a pipeline, not to those after a |.
  const std::string full = "DISPLAY=" + display + " " + command;
  std::string out;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int rc = pclose(pipe);
  // This is the raw wait status, not the exit code: 0 is success, but exit code 1 arrives as 256
  // on Linux.
  if (status) *status = rc;
  return out;
}

Picture screenshot(const std::string& display, const std::string& windowId) {
  Picture picture;
  const std::string ppm = runOnDisplay(display, "import -window " + windowId + " -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magic;
  int maxValue = 0;
  in >> magic >> picture.width >> picture.height >> maxValue;
  // Exactly one whitespace byte ends the header; skipping more could swallow pixel bytes that look
  // like blanks.
  in.get();
  if (magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0) return Picture{};
  picture.rgb.resize(size_t(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
  if (size_t(in.gcount()) != picture.rgb.size()) return Picture{};
  return picture;
}

bool savePng(const std::string& display, const std::string& windowId, const std::string& fileName) {
  int status = 0;
  runOnDisplay(display, "import -window " + windowId + " '" + fileName + "'", &status);
  return status == 0;
}

std::string readText(const Picture& picture, int x, int y, uint32_t colour, int maxChars) {
  std::string text;
  // Stops at the last cell that fits whole: from x = 10 in a 640 pixel wide picture that is 78
  // cells, the last ending at 634.
  for (int k = 0; k < maxChars && x + 8 * k + 8 <= picture.width && y + 8 <= picture.height; ++k) {
    char found = '?';
    for (int ch = 0x20; ch < 0x7F; ++ch) {
      // All 64 pixels must agree, set or clear, with the high bit leftmost. A cell without the
      // colour therefore reads as a space, and a stray pixel of that colour behind the text spoils
      // the match.
      const auto& rows = voxel::GlyphRows(ch);
      bool match = true;
      for (int r = 0; r < 8 && match; ++r)
        for (int c = 0; c < 8 && match; ++c)
          match = (picture.at(x + 8 * k + c, y + r) == colour) == bool(rows[r] & (0x80 >> c));
      if (match) {
        found = char(ch);
        break;
      }
    }
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A file that can't be opened reads as empty, so waiting for one not yet created simply goes on.
std::string readFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool waitForFileText(const std::string& fileName, const std::string& text, double seconds) {
  const double until = now() + seconds;
  while (now() < until) {
    if (readFile(fileName).find(text) != std::string::npos) return true;
    pause(0.1);
  }
  return false;
}

}  // namespace e2e
