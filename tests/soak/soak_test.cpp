// The real editor loop (SDL window under Xvfb, Mesa GL, the example tools, FluidSynth with the
// SoundFont and no sound device) plays the example games for minutes while a scripted user switches
// levels, adds and deletes tool instances, types parameter values and opens the other game through
// the File menu. Throughout, the live particles stay within what the emitters can make, the
// process's resident memory levels off, and at the end the log holds no ERROR line and ends with
// the end banner. HALCYRA_SOAK_SECONDS sets the length (180 s by default, 60 s under
// AddressSanitizer, whose heap says nothing about growth; LeakSanitizer checks leaks at exit).
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "music/fluid_audio_layer.h"
#include "music/music_player.h"
#include "particle_bound.h"
#include "platform/dialog_layer.h"
#include "platform/timer.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

const char* const END_BANNER = "========= End Halcyra Particle Editor =========";

double soakSeconds() {
  if (const char* text = std::getenv("HALCYRA_SOAK_SECONDS")) {
    const double seconds = std::atof(text);
    if (seconds > 0.0) return seconds;
  }
  return HALCYRA_UNDER_ASAN ? 60.0 : 180.0;
}

int liveParticles() {
  int n = 0;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
  return n;
}

// The live emitter instances as the Emitter tool answers for them (a live one has a life of at
// least 1; instance numbers past the last answer 0).
soak::EMITTERSTATE emitters() {
  soak::EMITTERSTATE state;
  for (int32_t n = 1;; ++n) {
    const intptr_t life = TOOLS::GETPARAM("Emitter", n, "life");
    if (life <= 0) break;
    state.rate += static_cast<double>(TOOLS::GETPARAM("Emitter", n, "rate"));
    state.longestLife = std::max(state.longestLife, 0.13 * static_cast<double>(life));
    ++state.instances;
  }
  return state;
}

std::vector<std::string> entries(const DIALOG::WINDOW* dialog, int32_t id) {
  std::vector<std::string> all;
  for (int32_t i = 0; i < DIALOG::COUNT(dialog, id); ++i) all.push_back(DIALOG::GETENTRY(dialog, id, i));
  return all;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Values the scripted user types, per parameter, in turn; all inside the tools' ranges, so that
// the document keeps its size. Parameters not listed are left alone.
struct TYPING {
  const char* parameter;
  std::vector<int> values;
};
const TYPING TYPED[] = {
    {"rate", {60, 220, 140, 90}}, {"life", {15, 60, 40, 25}},  {"speed", {150, 300, 220}},
    {"spread", {20, 90, 360}},    {"direction", {0, -45, 90}}, {"hue", {0, 120, 240, 300}},
    {"radius", {50, 150, 90}},    {"pull", {-20, 30, 10}},     {"swirl", {-80, 60}},
    {"channel", {1, 10, 4}},      {"crowd", {10, 50, 25}},     {"release", {5, 30}},
};

// The scripted user and the sampler, run between passes of the editor's loop.
class SoakUser {
 public:
  SoakUser(double seconds, std::vector<std::string> games) : seconds_(seconds), games_(std::move(games)) {}

  void pass() {
    const double t = TIMER::SECONDS();
    if (start_ < 0.0) start_ = lastStep_ = lastSample_ = lastAudio_ = t;
    pullAudio(t);

    if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) {
      answerChooser(modal);
    } else if (t - start_ >= seconds_) {
      DIALOG::USERCLOSE(MAINWINDOW::mainWindow);  // the close box
      return;
    } else if (t - lastStep_ >= STEP) {
      lastStep_ = t;
      step();
    }
    look(TIMER::SECONDS());
  }

  void installAudio(AUDIO::FluidLayer* audio) { audio_ = audio; }

  // What was seen.
  int steps = 0, levelSwitches = 0, added = 0, deleted = 0, typed = 0, opened = 0;
  int maxParticles = 0;
  double boundAtMax = 0.0, worstExcess = -1e9, excessAt = 0.0, longestLife = 0.0, maxSample = 0.0;
  int excessParticles = 0, closestParticles = 0;
  double excessBound = 0.0, closest = 0.0, closestAt = 0.0, closestBound = 0.0;
  std::vector<std::pair<double, double>> memory;  // (seconds since start, resident MB)

 private:
  static constexpr double STEP = 2.5;  // seconds between the user's actions

  DIALOG::WINDOW* panel() const { return PANEL::window; }

  // The chooser of File > Open: the other game's full name typed, then Open; the question about
  // unsaved changes before it: Don't Save.
  void answerChooser(DIALOG::WINDOW* modal) {
    if (modal->def->id == IDD_SAVECHANGES) {  // the scripted user's edits are not kept
      DIALOG::USERCLICK(modal, IDC_DONTSAVE);
      return;
    }
    if (modal->def->id != IDD_FILE) {
      DIALOG::USERESCAPE(modal);
      return;
    }
    DIALOG::USEREDIT(modal, IDC_FILENAME, games_[game_]);
    DIALOG::USERCLICK(modal, DIALOG::IDOK);
  }

  void step() {
    ++steps;
    if (opened == 0) {  // first a game, so that a level is shown
      openGame();
      return;
    }
    switch (steps % 6) {
      case 1: switchLevel(); break;
      case 2: addInstance(); break;
      case 3: typeValue(); break;
      case 4: deleteInstance(); break;
      case 5: typeValue(); break;
      case 0:
        // Every third round another game, else another level.
        if (steps % 18 == 0) openGame(); else switchLevel();
        break;
    }
  }

  void openGame() {
    game_ = (game_ + 1) % games_.size();
    DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);  // the chooser runs inside, answered by pass()
    ++opened;
    // The levels come listed in the file's order (the tree holds them newest first); the first is
    // shown.
    TREE::HEADER game = TREE::LOAD(games_[game_]);
    std::vector<std::string> levels;
    for (int32_t i = 1;; ++i) {
      const TREE::NODE* node = TREE::CHILD(game, i);
      if (node == nullptr) break;
      const std::string name = TREE::NODENAME(node);  // "Name[1]"
      if (TREE::NODEKIND(node) == TREE::KIND_SUBTREE) levels.push_back(name.substr(0, name.rfind('[')));
    }
    TREE::CLEAR(game);
    std::reverse(levels.begin(), levels.end());
    EXPECT_EQ(entries(panel(), IDC_LEVELS), levels) << games_[game_];
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_NAME), levels.empty() ? "" : levels.front());
  }

  void switchLevel() {
    const int32_t count = DIALOG::COUNT(panel(), IDC_LEVELS);
    if (count == 0) return;
    const int32_t next = (std::max(0, DIALOG::GETSELECTION(panel(), IDC_LEVELS)) + 1) % count;
    const std::string name = DIALOG::GETENTRY(panel(), IDC_LEVELS, next);
    DIALOG::USERSELECT(panel(), IDC_LEVELS, next);
    ++levelSwitches;
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_NAME), name);
  }

  void addInstance() {
    const std::vector<std::string> tools = entries(panel(), IDC_TOOLS);
    if (tools.empty()) return;
    const std::string tool = tools[static_cast<size_t>(added) % tools.size()];
    DIALOG::USERSELECT(panel(), IDC_TOOLS, DIALOG::FINDENTRY(panel(), IDC_TOOLS, tool));
    DIALOG::USERCLICK(panel(), IDC_ADDTOOL);
    addedLabel_ = DIALOG::GETTEXT(panel(), IDC_INSTANCES);
    ++added;
    EXPECT_EQ(addedLabel_.rfind(tool + "[", 0), 0u) << addedLabel_;
  }

  // The instance added last goes again, so the level keeps its size.
  void deleteInstance() {
    if (addedLabel_.empty()) return;
    const int32_t at = DIALOG::FINDENTRY(panel(), IDC_INSTANCES, addedLabel_);
    EXPECT_GE(at, 0) << addedLabel_;
    if (at < 0) return;
    DIALOG::USERSELECT(panel(), IDC_INSTANCES, at);
    DIALOG::USERCLICK(panel(), IDC_DELETETOOL);
    ++deleted;
    EXPECT_EQ(DIALOG::FINDENTRY(panel(), IDC_INSTANCES, addedLabel_), -1) << addedLabel_;
    addedLabel_.clear();
  }

  // Picks an instance and one of its parameters in turn, clears the value field and types a new
  // value digit by digit, as a user does; the live instance must then have it.
  void typeValue() {
    const int32_t count = DIALOG::COUNT(panel(), IDC_INSTANCES);
    if (count == 0) return;
    const int32_t which = typed % count;
    const std::string label = DIALOG::GETENTRY(panel(), IDC_INSTANCES, which);
    DIALOG::USERSELECT(panel(), IDC_INSTANCES, which);
    const std::vector<std::string> params = entries(panel(), IDC_PARAMS);
    for (size_t k = 0; k < params.size(); ++k) {
      const std::string& p = params[(static_cast<size_t>(typed) + k) % params.size()];
      const TYPING* typing = nullptr;
      for (const TYPING& t : TYPED)
        if (p == t.parameter) typing = &t;
      if (typing == nullptr) continue;
      const int value = typing->values[static_cast<size_t>(typed / 3) % typing->values.size()];
      DIALOG::USERSELECT(panel(), IDC_PARAMS, DIALOG::FINDENTRY(panel(), IDC_PARAMS, p));
      DIALOG::USERBACKSPACE(panel(), IDC_VALUE, static_cast<int32_t>(DIALOG::GETTEXT(panel(), IDC_VALUE).size()));
      DIALOG::USERTYPE(panel(), IDC_VALUE, std::to_string(value));
      ++typed;
      const std::string tool = label.substr(0, label.rfind('['));
      const int32_t number = std::atoi(label.c_str() + label.rfind('[') + 1);
      EXPECT_EQ(TOOLS::GETPARAM(tool, number, p), value) << label << " " << p;
      return;
    }
  }

  // Samples after every pass: particles against the bound; once a second the resident memory.
  void look(double t) {
    const soak::EMITTERSTATE state = emitters();
    bound_.record(t, state);
    longestLife = std::max(longestLife, state.longestLife);
    const int live = liveParticles();
    const double bound = bound_.now();
    if (live > maxParticles) {
      maxParticles = live;
      boundAtMax = bound;
    }
    if (bound >= 100.0 && live / bound > closest) {
      closest = live / bound;
      closestAt = t - start_;
      closestParticles = live;
      closestBound = bound;
    }
    if (live - bound > worstExcess) {
      worstExcess = live - bound;
      excessAt = t - start_;
      excessParticles = live;
      excessBound = bound;
    }
    if (t - lastSample_ >= 1.0) {
      lastSample_ = t;
      memory.emplace_back(t - start_, testsupport::residentMegabytes());
    }
  }

  // With no sound device the synthesizer plays only what is pulled: the time since the last pull.
  void pullAudio(double t) {
    if (audio_ == nullptr) return;
    const int frames = std::min(16384, static_cast<int>((t - lastAudio_) * audio_->SAMPLERATE()));
    lastAudio_ = t;
    if (frames <= 0) return;
    samples_.resize(static_cast<size_t>(frames) * 2);
    audio_->RENDER(samples_.data(), frames);
    for (float s : samples_) maxSample = std::max(maxSample, static_cast<double>(std::fabs(s)));
  }

  double seconds_;
  std::vector<std::string> games_;
  size_t game_ = 0;
  double start_ = -1.0, lastStep_ = 0.0, lastSample_ = 0.0, lastAudio_ = 0.0;
  std::string addedLabel_;
  soak::ParticleBound bound_;
  AUDIO::FluidLayer* audio_ = nullptr;
  std::vector<float> samples_;
};

SoakUser* user = nullptr;

// The main window as the editor runs it, with its folders found in the run folder: the configuration
// names them relative to the program's folder, and this program lives elsewhere.
void runEditor() {
  for (const char* key : {"ToolFile", "TextureFile", "ShaderFile", "MusicFile", "SoundFont"})
    TREE::SETSTRING(APP::config, key, std::string(RUN_EDITOR_DIR) + "/" + TREE::GETSTRING(APP::config, key));
  MAINWINDOW::passHook = [] { user->pass(); };
  MAINWINDOW::RUN();
  MAINWINDOW::passHook = nullptr;
}

TEST(EditorSoak, PlaysTheExampleGamesWhileTheUserEditsWithinTheParticleBoundSteadyMemoryAndNoError) {
  const double seconds = soakSeconds();
  testsupport::TempDir dir;
  // Recovery copies, recent games and user games stay in the test's folder.
  setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  // The shipped configuration in the working folder, as the editor is started.
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", dir.path() / "Config.hlc");
  std::vector<std::string> games;
  for (const char* game : {"nebula.hlv", "fireflies.hlv"}) {
    fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / game, dir.path() / game);
    games.push_back(dir.file(game));
  }

  AUDIO::FluidLayer audio(AUDIO::FluidLayer::Output::None);
  MUSIC::SETAUDIOLAYER(&audio);
  SoakUser soak(seconds, games);
  soak.installAudio(&audio);
  user = &soak;

  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const int code = ENTRY::RUN(runEditor);
  fs::current_path(before);
  user = nullptr;
  MUSIC::SETAUDIOLAYER(nullptr);

  EXPECT_EQ(code, 0);
  const std::vector<std::string> log = testsupport::splitText(testsupport::readFile(dir.file("halcyra.log")), "\r\n");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), END_BANNER);
  for (const std::string& line : log) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("[ERROR]")));

  // The user did what the script says, the game ran, and nothing outlived what the emitters make.
  const int rounds = static_cast<int>(seconds / 15.0);
  EXPECT_GE(soak.levelSwitches, rounds);
  EXPECT_GE(soak.added, rounds);
  EXPECT_GE(soak.deleted, rounds);
  EXPECT_GE(soak.typed, rounds);
  EXPECT_GE(soak.opened, 1);
  EXPECT_GT(soak.maxParticles, 100);
  EXPECT_TRUE(soak::ParticleBound().covers(soak.longestLife)) << soak.longestLife;
  EXPECT_LE(soak.worstExcess, 0.0) << soak.excessParticles << " particles alive at " << soak.excessAt
                                   << " s where the emitters allow " << soak.excessBound;
  std::printf("soak: %.0f s, %d steps (%d level switches, %d added, %d deleted, %d values typed, %d games opened)\n",
              seconds, soak.steps, soak.levelSwitches, soak.added, soak.deleted, soak.typed, soak.opened);
  std::printf("soak: most particles %d (bound then %.0f); closest to the bound: %d of %.0f at %.1f s\n",
              soak.maxParticles, soak.boundAtMax, soak.closestParticles, soak.closestBound, soak.closestAt);
  std::printf("soak: loudest sample %.3f\n", soak.maxSample);

  // Resident memory after the warm-up: the median of the last third against that of the first.
  const double warmUp = std::min(60.0, seconds / 3.0);
  std::vector<double> settled;
  for (const auto& [at, mb] : soak.memory)
    if (at >= warmUp) settled.push_back(mb);
  ASSERT_GE(settled.size(), 6u);
  const size_t third = settled.size() / 3;
  const double first = median(std::vector<double>(settled.begin(), settled.begin() + third));
  const double last = median(std::vector<double>(settled.end() - third, settled.end()));
  std::printf("soak: resident memory %.1f MB at start, %.1f MB after warm-up, %.1f MB in the first third, "
              "%.1f MB in the last third, %.1f MB at the end\n",
              soak.memory.front().second, settled.front(), first, last, soak.memory.back().second);
  if (!HALCYRA_UNDER_ASAN) {
    EXPECT_LE(last - first, std::max(4.0, 0.03 * first)) << "resident memory grew from " << first << " MB to " << last << " MB";
  }
}

}  // namespace
