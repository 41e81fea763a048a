// Frames per second of the editor's real loop (SDL window under Xvfb, Mesa, the example tools,
// FluidSynth with the SoundFont and no sound device) over the example game "nebula" for 10 seconds,
// printed beside the same loop over the empty view (no game open) measured in the same run; then the
// same loop over a level of 50,000 Emitter instances (each sprays a particle a second), printed beside
// nebula's figure. A bench program, not a test: it prints figures and judges nothing.
// HALCYRA_BENCH_SECONDS sets the span.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/tree.h"
#include "goal.h"
#include "music/fluid_audio_layer.h"
#include "music/music_player.h"
#include "platform/dialog_layer.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int MANYEMITTERS = 50000;

double spanSeconds() {
  if (const char* text = std::getenv("HALCYRA_BENCH_SECONDS")) {
    const double seconds = std::atof(text);
    if (seconds > 0.0) return seconds;
  }
  return 10.0;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int liveParticles() {
  int n = 0;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
  return n;
}

// One measured span: passes of the loop (one frame each) and the process's CPU seconds.
struct SPAN {
  double start = -1.0, cpuStart = 0.0, seconds = 0.0, cpuSeconds = 0.0;
  long frames = 0;
  double fps() const { return seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0; }
};

// The view's passes each finished on their own (glFinish), their CPU and wall seconds added up per
// pass while the breakdown span runs.
struct PASSTIME {
  std::string pass;
  double cpu = 0.0, wall = 0.0;
};
std::vector<PASSTIME> passTimes;
double lastCpu = 0.0, lastWall = 0.0;

void passFinished(const char* pass) {
  glFinish();
  const double cpu = processCpuSeconds(), wall = TIMER::SECONDS();
  auto it = std::find_if(passTimes.begin(), passTimes.end(), [&](const PASSTIME& p) { return p.pass == pass; });
  if (it == passTimes.end()) it = passTimes.insert(passTimes.end(), PASSTIME{pass});
  it->cpu += cpu - lastCpu;
  it->wall += wall - lastWall;
  lastCpu = cpu;
  lastWall = wall;
}

// Between passes: a warm-up, the empty view measured, the game opened through File > Open, a
// warm-up, the game measured, the game measured again with each of the view's passes finished on
// its own (the breakdown), then the close box.
class Driver {
 public:
  Driver(std::string game, std::string many, double span) : game_(std::move(game)), many_(std::move(many)), span_(span) {}

  void pass() {
    const double t = TIMER::SECONDS();
    if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) {  // the open chooser: the game's name, then Open
      DIALOG::USEREDIT(modal, RESOURCE::IDC_FILENAME, phase_ <= 2 ? game_ : many_);
      DIALOG::USERCLICK(modal, DIALOG::IDOK);
      return;
    }
    if (phaseStart_ < 0.0) phaseStart_ = t;
    switch (phase_) {
      case 0: measure(empty, t, 2.0); break;
      case 1:
        DIALOG::USERMENU(MAINWINDOW::mainWindow, RESOURCE::CMD_OPEN);
        next(TIMER::SECONDS());
        break;
      case 2: measure(game, t, 3.0); break;
      case 3:
        measure(byPass, t, 0.0);
        RENDER::passEnded = phase_ == 3 ? passFinished : nullptr;
        lastCpu = processCpuSeconds();
        lastWall = TIMER::SECONDS();
        break;
      case 4:
        RENDER::passEnded = nullptr;
        DIALOG::USERMENU(MAINWINDOW::mainWindow, RESOURCE::CMD_OPEN);
        next(TIMER::SECONDS());
        break;
      case 5: measure(many, t, 3.0); break;
      default: DIALOG::USERCLOSE(MAINWINDOW::mainWindow); break;
    }
  }

  SPAN empty, game, byPass, many;
  int particles = 0;
  long manyParticles = 0;
  VIEW::AREA view{};
  std::pair<int, int> shown{};  // the game area's size in the view

 private:
  void next(double t) {
    ++phase_;
    phaseStart_ = t;
  }

  void measure(SPAN& span, double t, double warmUp) {
    if (span.start < 0.0) {
      if (t - phaseStart_ < warmUp) return;
      span.start = t;
      span.cpuStart = processCpuSeconds();
      return;
    }
    // The breakdown needs a few seconds, not a full span.
    const double length = &span == &byPass ? std::min(span_, 4.0) : span_;
    ++span.frames;
    if (&span == &many) manyParticles += liveParticles();
    if (&span == &game) {
      particles += liveParticles();
      view = MAINWINDOW::VIEWAREA();
      shown = {TOOLS::viewState.viewWidth, TOOLS::viewState.viewHeight};
    }
    if (t - span.start >= length) {
      span.seconds = t - span.start;
      span.cpuSeconds = processCpuSeconds() - span.cpuStart;
      next(t);
    }
  }

  std::string game_, many_;
  double span_;
  int phase_ = 0;
  double phaseStart_ = -1.0;
};

Driver* driver = nullptr;

// The configuration's folders are taken from the program's folder, and this program lives elsewhere:
// they are moved to the editor's run folder.
void runEditor() {
  const std::string program = APP::PROGRAMDIR();
  for (const char* key : {"ToolFile", "TextureFile", "ShaderFile", "MusicFile", "SoundFont"}) {
    std::string value = TREE::GETSTRING(APP::config, key);
    if (value.rfind(program, 0) == 0) value = std::string(RUN_EDITOR_DIR) + value.substr(program.size());
    else if (!value.empty() && value[0] != '/') value = std::string(RUN_EDITOR_DIR) + "/" + value;
    TREE::SETSTRING(APP::config, key, value);
  }
  MAINWINDOW::passHook = [] { driver->pass(); };
  MAINWINDOW::RUN();
  MAINWINDOW::passHook = nullptr;
}

// One level of 50,000 Emitter instances on a grid over the game, a particle a second each.
void writeManyEmitters(const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  out << "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Many\">\r\n<Many>\r\n";
  for (int i = 0; i < MANYEMITTERS; ++i)
    out << " <Emitter>\r\n  <x = " << 25 + (i % 250) * 3 << ">\r\n  <y = " << (i / 250) * 3
        << ">\r\n  <rate = 1>\r\n  <speed = 60>\r\n  <direction = " << (i * 37) % 360
        << ">\r\n  <life = 20>\r\n  <hue = " << (i * 7) % 360 << ">\r\n </Emitter>\r\n";
  out << "</Many>\r\n";
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", dir.path() / "Config.hlc");
  for (const char* folder : {"tools", "textures", "shaders"})
    fs::create_directory_symlink(fs::path(RUN_EDITOR_DIR) / folder, dir.path() / folder);
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv", dir.path() / "nebula.hlv");

  AUDIO::FluidLayer audio(AUDIO::FluidLayer::Output::None);
  MUSIC::SETAUDIOLAYER(&audio);
  writeManyEmitters(dir.file("many.hlv"));
  Driver run(dir.file("nebula.hlv"), dir.file("many.hlv"), spanSeconds());
  driver = &run;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const int code = ENTRY::RUN(runEditor);
  fs::current_path(before);
  driver = nullptr;
  MUSIC::SETAUDIOLAYER(nullptr);

  // What went wrong, if the editor stopped early.
  const std::string log = testsupport::readFile(dir.file("halcyra.log"));
  for (size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1))
    std::printf("%s\n", log.substr(at, log.find('\r', at) - at).c_str());

  const SPAN& g = run.game;
  const SPAN& e = run.empty;
  std::printf("editor loop, 1024 x 720 window (%.1f s each, same run), view %d x %d, game shown at %d x %d:\n",
              g.seconds, run.view.width, run.view.height, run.shown.first, run.shown.second);
  std::printf("  example game nebula   %6.1f frames per second, %5.1f ms CPU per frame, %d live particles on average\n",
              g.fps(), g.frames ? 1000.0 * g.cpuSeconds / static_cast<double>(g.frames) : 0.0,
              g.frames ? static_cast<int>(run.particles / g.frames) : 0);
  std::printf("  reference: empty view %6.1f frames per second, %5.1f ms CPU per frame\n", e.fps(),
              e.frames ? 1000.0 * e.cpuSeconds / static_cast<double>(e.frames) : 0.0);
  benchgoal::print("editor loop over nebula at 1024 x 720", benchgoal::format("%.1f fps", g.fps()),
                   benchgoal::format("%.1f fps", e.fps()) + " empty view",
                   benchgoal::format("%.2f of the empty view", e.fps() > 0.0 ? g.fps() / e.fps() : 0.0),
                   "at least 60 fps (median of three runs)", g.fps() >= 60.0);
  const SPAN& b = run.byPass;
  if (b.frames > 0) {
    const double frames = static_cast<double>(b.frames);
    std::printf("  breakdown of the game's frame, each view pass finished alone (ms per frame, CPU / wall):\n");
    double cpu = 0.0, wall = 0.0;
    for (const PASSTIME& p : passTimes) {
      std::printf("    %-10s %6.2f / %6.2f\n", p.pass.c_str(), 1000.0 * p.cpu / frames, 1000.0 * p.wall / frames);
      cpu += p.cpu;
      wall += p.wall;
    }
    std::printf("    %-10s %6.2f / %6.2f  (events, dialogs, swap, pacing)\n", "rest", 1000.0 * (b.cpuSeconds - cpu) / frames,
                1000.0 * (b.seconds - wall) / frames);
  }
  const SPAN& m = run.many;
  std::printf("  %d Emitter instances %6.1f frames per second, %5.1f ms CPU per frame, %ld live particles on average\n",
              MANYEMITTERS, m.fps(), m.frames ? 1000.0 * m.cpuSeconds / static_cast<double>(m.frames) : 0.0,
              m.frames ? run.manyParticles / m.frames : 0L);
  benchgoal::print(benchgoal::format("editor loop over %.0f Emitter instances at 1024 x 720", MANYEMITTERS),
                   benchgoal::format("%.1f fps", m.fps()), benchgoal::format("%.1f fps", g.fps()) + " nebula",
                   benchgoal::format("%.2f of nebula", g.fps() > 0.0 ? m.fps() / g.fps() : 0.0), "at least 10 fps",
                   m.fps() >= 10.0);
  return code;
}
