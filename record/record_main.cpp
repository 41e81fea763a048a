#include "record/record_main.h"

#include <getopt.h>
#include <unistd.h>

#include <GL/gl.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/document.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"
#include "music/music_volumes.h"
#include "platform/gl_window.h"
#include "record/headless.h"
#include "record/recorder.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "platform/crash_hook.h"
#include "tools/tool_host.h"
#include "tools/tool_watch.h"

namespace RECORD {
namespace {

namespace fs = std::filesystem;

const char* const USAGE =
    "Usage: halcyra-editor --record OUT [--level NAME] [--start S] [--seconds S] [--fps N] [--size WxH]\n"
    "                      [--seed N] [--quiet] GAME.hlv\n"
    "Records a level of GAME.hlv without a window and exits. OUT's extension gives the format:\n"
    "  .mp4 (H.264, AAC), .webm (VP9, Opus), .gif, .png (the frame at the end time), or a .png\n"
    "  name with %d (shot-%04d.png) for one picture per frame; pictures get the song beside them\n"
    "  as a .wav.\n"
    "  --level NAME    the level (default: the game's start level)\n"
    "  --start S       seconds from the level's start (default 0)\n"
    "  --seconds S     length in seconds (default 10)\n"
    "  --fps N         frames per second (default 30)\n"
    "  --size WxH      picture size, the game's aspect kept with black bars (default: the game's size)\n"
    "  --seed N        the level's random seed (default 1)\n"
    "  --quiet         no progress on stderr\n";

OPTIONS options;
std::string game;
// This is the type a signal handler may portably write; the frame loop reads it between frames.
volatile std::sig_atomic_t interrupted = 0;

void onSignal(int) { interrupted = 1; }
bool quiet = false;
// Stays 1 until a recording has finished, so each early return in record counts as a failure.
int result = 1;
// Tells a record that failed from one that ENTRY::RUN never called.
bool ran = false;

void fail(const std::string& line) { std::fprintf(stderr, "halcyra-editor: %s\n", line.c_str()); }

// A tool that crashes, calls exit() or holds up a stop ends the recording with status 1 and one line
// naming it and the message. A crash's line is put together without allocating.
void toolCrashed(const char* what) {
  char line[600];
  size_t n = 0;
  auto add = [&](const char* text) {
    while (text != nullptr && *text != 0 && n < sizeof line - 1) line[n++] = *text++;
  };
  add("halcyra-editor: ");
  const char* const tool = TOOLS::running.file;
  if (tool != nullptr) {
    add("the tool \"");
    add(tool);
    add("\" crashed (");
    add(what);
    add(") while it was sent message ");
    char digits[24];
    int k = 0;
    long message = static_cast<long>(TOOLS::running.message);
    const bool negative = message < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(message) : static_cast<unsigned long>(message);
    do digits[k++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0 && k < 22);
    if (negative) digits[k++] = '-';
    while (k > 0 && n < sizeof line - 1) line[n++] = digits[--k];
    if (CRASHHOOK::INALLOCATOR()) add("; memory may have been damaged earlier");
  } else {
    add("crashed (");
    add(what);
    add(")");
  }
  line[n++] = '\n';
  if (::write(STDERR_FILENO, line, n) < 0) {}
  ::_exit(1);
}

void watchTools() {
  CRASHHOOK::INSTALL(toolCrashed);
  TOOLWATCH::HANDLERS handlers;
  handlers.stopAsked = [] { return interrupted != 0; };
  handlers.endStuck = [](const TOOLWATCH::CALL& call) {
    fail("interrupted while the tool \"" + call.file + "\" had not answered message " + std::to_string(call.message));
    std::fflush(stderr);
    ::_exit(1);
  };
  handlers.exited = [](const TOOLWATCH::CALL& call) {
    fail("the tool \"" + call.file + "\" called exit() while it was sent message " + std::to_string(call.message));
    std::fflush(stderr);
    ::_exit(1);
  };
  TOOLWATCH::START(handlers);
}

// Accepts the text only as a whole: an empty string leaves end at its start, "10s" leaves it on
// the s, 1e999 sets errno, and isfinite turns away inf and nan, which strtod reads.
bool number(const char* text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Base 10 is fixed, so 010 means 10 and 0x10 is refused at the x. Signs are allowed; the callers
// check the range.
bool integer(const char* text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && errno == 0;
}

// "1280x720" (or with X or ×-less spaces); false when it is not two whole numbers.
bool size(const char* text, long long& width, long long& height) {
  const std::string s = text;
  // Splits at the first x; 1280x720x2 then fails because 720x2 is not a whole number. Zero or
  // negative sides pass here and are refused in MAIN.
  const size_t x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  return integer(s.substr(0, x).c_str(), width) && integer(s.substr(x + 1).c_str(), height);
}

// Progress over the whole work: the frames, then the finish (a GIF's palette pass), so that the
// time left counts the finish too. The frame shown is the recorded frame.
class Progress {
 public:
  Progress(int frames, int64_t work) : frames_(frames), work_(std::max<int64_t>(1, work)), bar_(isatty(STDERR_FILENO) != 0), start_(clock()) {}

  void show(int64_t done, int64_t frame) {
    if (quiet) return;
    const double elapsed = clock() - start_;
    const double left = done > 0 ? elapsed * static_cast<double>(work_ - done) / static_cast<double>(done) : 0.0;
    const int percent = static_cast<int>(done * 100 / work_);
    const bool end = done >= work_;
    if (bar_) {
      constexpr int WIDTH = 30;
      const int filled = static_cast<int>(done * WIDTH / work_);
      std::fprintf(stderr, "\r[%s%s] %3d%%  frame %lld/%d%s  %.0f s left ", std::string(filled, '#').c_str(),
                   std::string(WIDTH - filled, ' ').c_str(), percent, static_cast<long long>(frame), frames_,
                   frame >= frames_ && !end ? ", finishing" : "",
                   std::ceil(left));
      if (end) std::fputc('\n', stderr);
    } else if (!started_ || (end && !ended_) || percent >= lastPercent_ + 10 || elapsed - lastLine_ >= 5.0) {
      // Plain lines for logs: the start, every tenth of the way (or every 5 seconds), and the end.
      started_ = true;
      ended_ = end;
      std::fprintf(stderr, "record: frame %lld/%d (%d%%)%s, %.0f s left\n", static_cast<long long>(frame), frames_,
                   percent, frame >= frames_ && !end ? ", finishing" : "", std::ceil(left));
      lastPercent_ = percent - percent % 10;
      lastLine_ = elapsed;
    }
  }

 private:
  static double clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  int frames_;
  int64_t work_;
  bool bar_;
  double start_;
  int lastPercent_ = 0;
  double lastLine_ = 0.0;
  bool started_ = false;
  bool ended_ = false;
};

// Reads the game as File > Open does; false with the reason.
bool readGame(std::string& error) {
  std::string bytes;
  // Cleared so that the message below cannot report an error left by an earlier call.
  errno = 0;
  if (!TREE::READFILE(game, bytes)) {
    error = "cannot open " + game + ": " + std::string(errno != 0 ? std::strerror(errno) : "read failed");
    return false;
  }
  const TREE::CHECKRESULT check = TREE::CHECK(bytes);
  // White space alone is refused even when the check finds it whole. The old document is cleared
  // only after this test has passed.
  if (bytes.find_first_not_of(" \t\r\n\v\f") == std::string::npos || !check.whole) {
    error = game + " is not a game the editor can read" +
            (check.whole ? std::string(": the file is empty") : ": line " + std::to_string(check.line) + ": " + check.problem);
    return false;
  }
  TREE::CLEAR(APP::document);
  APP::document = TREE::READ(bytes);
  return true;
}

// The recording itself, once GL and the tools are up: its frames, its finish, a signal or a tool's
// failure; `result` 0 when the file is in place.
void runRecording() {
  Recorder recorder;
  std::string error;
  if (!recorder.BEGIN(options, DOCUMENTGAME(), error)) {
    LOG::ERROR("RECORD", error);
    fail(error);
  } else {
    LOG::INFO("RECORD", "Recording level \"" + recorder.level() + "\" to " + options.output);
    Progress progress(recorder.FRAMES(), recorder.WORK());
    progress.show(0, 0);
    std::string toolFailure = TOOLS::TAKEFAILURE();  // the level's start sent its parameters
    while (interrupted == 0 && toolFailure.empty() && recorder.STEP()) {
      toolFailure = TOOLS::TAKEFAILURE();
      progress.show(recorder.WORKDONE(), recorder.FRAME());
    }
    // The finish runs on the encoder's thread; a signal is heard within a tenth of a second of it.
    if (interrupted == 0 && toolFailure.empty()) recorder.CLOSE();
    while (interrupted == 0 && toolFailure.empty() && !recorder.ENDED(0.1))
      progress.show(recorder.WORKDONE(), recorder.FRAME());
    if (!toolFailure.empty()) {
      if (!quiet && isatty(STDERR_FILENO) != 0) std::fputc('\n', stderr);
      recorder.CANCEL();
      fail(toolFailure + "; nothing was written");
    } else if (interrupted != 0) {
      // Ctrl+C or a TERM: what was written goes, and the run ends as a failure.
      if (!quiet && isatty(STDERR_FILENO) != 0) std::fputc('\n', stderr);
      const int64_t frame = recorder.FRAME();
      recorder.CANCEL();
      error = "interrupted at frame " + std::to_string(frame) + " of " + std::to_string(recorder.FRAMES()) +
              (frame >= recorder.FRAMES() ? " while finishing" : "") + "; nothing was written";
      LOG::ERROR("RECORD", error);
      fail(error);
    } else if (progress.show(recorder.WORK(), recorder.FRAME()); !recorder.WAIT(error)) {
      LOG::ERROR("RECORD", error);
      fail(error);
    } else {
      const std::string done = "recorded " + std::to_string(recorder.FRAMES()) + " frames of level \"" +
                               recorder.level() + "\" at " + std::to_string(recorder.width()) + " x " +
                               std::to_string(recorder.height()) + " to " + options.output;
      LOG::INFO("RECORD", done);
      if (!quiet) std::fprintf(stderr, "halcyra-editor: %s\n", done.c_str());
      result = 0;
    }
  }
}

// Runs inside the editor's start and end (configuration, log, banners), in place of the window.
void record() {
  ran = true;
  result = 1;
  std::string error;
  if (!readGame(error)) {
    LOG::ERROR("RECORD", error);
    fail(error);
    return;
  }
  platform::GlWindowOptions windowOptions;
  windowOptions.title = "Halcyra recorder";
  windowOptions.width = 64;
  windowOptions.height = 64;
  windowOptions.hidden = true;
  windowOptions.resizable = false;
  platform::GlWindow window(windowOptions, APP::pixelFormat);
  if (!window.ok()) {
    error = "no GL context without a display: " + window.error();
    LOG::ERROR("RECORD", error);
    fail(error);
    return;
  }
  INIT_GL(platform::lookupGlEntryPoint);
  const std::string shaders = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "ShaderFile"));
  SHADER::COMPILE(RENDER::blurProgram, shaders + "Blur");
  SHADER::COMPILE(RENDER::trailProgram, shaders + "Schweif");
  if (fs::is_regular_file(shaders + "BlurScene.GLFS")) SHADER::COMPILE(RENDER::blurSceneProgram, shaders + "BlurScene");
  watchTools();
  LOADTOOLS();
  TOOLS::SETMUSIC(MUSICVOLUMES);  // the tools raise the song's channels through it, as in the editor
  // As the window would close at start: GL, a shader or a tool that failed. The log's line says which.
  if (LOG::HASERROR() != 0) {
    fail("the start failed: " + LOG::LASTERROR());
    RENDER::RELEASE();
    TOOLS::UNLOAD();
    TOOLWATCH::STOP();
    CRASHHOOK::UNINSTALL();
    return;
  }

  runRecording();
  RENDER::RELEASE();
  TOOLS::UNLOAD();
  TOOLWATCH::STOP();
  CRASHHOOK::UNINSTALL();
}

}  // namespace

GAME DOCUMENTGAME() {
  GAME game;
  game.document = &APP::document;
  game.levels = DOCUMENT::LEVELS();
  game.level = [](const std::string& name) { return DOCUMENT::FINDLEVEL(name); };
  return game;
}

// Matches the full option name only, alone or joined to its value by =, and stops at --, after
// which words are operands.
bool WANTED(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--record") == 0 || std::strncmp(argv[i], "--record=", 9) == 0) return true;
  }
  return false;
}

// The command line into `options` and `game`: -1 when the recording can start, else the exit status.
static int parseArguments(int argc, char** argv) {
  enum { RECORDOPT = 1000, LEVEL, START, SECONDS, FPS, SIZE, SEED, QUIET, HELP };
  static const option longOptions[] = {
      {"record", required_argument, nullptr, RECORDOPT}, {"level", required_argument, nullptr, LEVEL},
      {"start", required_argument, nullptr, START},      {"seconds", required_argument, nullptr, SECONDS},
      {"fps", required_argument, nullptr, FPS},          {"size", required_argument, nullptr, SIZE},
      {"seed", required_argument, nullptr, SEED},        {"quiet", no_argument, nullptr, QUIET},
      {"help", no_argument, nullptr, HELP},              {nullptr, 0, nullptr, 0},
  };
  options = OPTIONS{};
  quiet = false;
  long long width = 0, height = 0;
  bool sized = false;
  optind = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "", longOptions, nullptr);
    if (c == -1) break;
    double value = 0.0;
    long long whole = 0;
    switch (c) {
      case RECORDOPT: options.output = optarg; break;
      case LEVEL: options.level = optarg; break;
      case START:
        if (!number(optarg, value)) {
          fail(std::string("--start takes seconds, 0 or more: \"") + optarg + "\"");
          return 2;
        }
        options.start = value;
        break;
      case SECONDS:
        if (!number(optarg, value)) {
          fail(std::string("--seconds takes a length in seconds above 0: \"") + optarg + "\"");
          return 2;
        }
        options.seconds = value;
        break;
      case FPS:
        if (!integer(optarg, whole)) {
          fail(std::string("--fps takes a whole number from 1 to ") + std::to_string(MAXFPS) + ": \"" + optarg + "\"");
          return 2;
        }
        options.fps = whole;
        break;
      case SIZE:
        if (!size(optarg, width, height)) {
          fail(std::string("--size takes WIDTHxHEIGHT in pixels, such as 1280x720: \"") + optarg + "\"");
          return 2;
        }
        sized = true;
        break;
      case SEED:
        if (!integer(optarg, whole) || whole < 0 || whole > 4294967295LL) {
          fail(std::string("--seed takes a whole number from 0 to 4294967295: \"") + optarg + "\"");
          return 2;
        }
        options.seed = static_cast<uint32_t>(whole);
        break;
      case QUIET: quiet = true; break;
      case HELP: std::fputs(USAGE, stdout); return 0;
      default: std::fputs(USAGE, stderr); return 2;  // getopt has named the option
    }
  }
  if (argc - optind != 1) {
    fail(argc - optind == 0 ? "--record needs the game to record" : "--record records one game");
    std::fputs(USAGE, stderr);
    return 2;
  }
  // Checked before anything starts: the one check the dialog and the recorder use too.
  options.width = width;
  options.height = height;
  options.sized = sized;
  if (const std::string problem = CHECKOPTIONS(options); !problem.empty()) {
    fail(problem);
    return 1;
  }
  std::error_code ec;
  const fs::path file = fs::absolute(fs::path(argv[optind]), ec);
  game = ec ? std::string(argv[optind]) : file.lexically_normal().string();
  return -1;
}

int MAIN(int argc, char** argv) {
  if (const int code = parseArguments(argc, argv); code >= 0) return code;

  // No window and no display: SDL's offscreen driver gives the GL context (through Mesa's EGL), and
  // the sound is rendered without opening SDL's audio at all.
  interrupted = 0;
  HEADLESS(onSignal);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ran = false;
  result = 1;
  const int code = ENTRY::RUN(record);
  if (!ran) {
    if (code == 0) fail("nothing was recorded: the configuration names no log file");
    return 1;
  }
  return result;
}

}  // namespace RECORD
