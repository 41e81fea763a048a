#include "editor_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/library.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace editortest {

namespace fs = std::filesystem;

// A leads to B and B to C through NextLevel. The two Recorder instances differ in speed and size,
// so a test can tell which one it has. The music names match the files SetUp makes.
const char* const GAME_ABC =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"A\">\r\n"
    "<A>\r\n <NextLevel = \"B\">\r\n <MusicFile = \"a.mid\">\r\n"
    " <Recorder>\r\n  <speed = 3>\r\n  <size = 10>\r\n </Recorder>\r\n"
    " <Recorder>\r\n  <speed = 5>\r\n  <size = 2>\r\n </Recorder>\r\n</A>\r\n"
    "<B>\r\n <NextLevel = \"C\">\r\n <MusicFile = \"b.mid\">\r\n"
    " <Preset>\r\n  <a = 1>\r\n  <b = 2>\r\n </Preset>\r\n</B>\r\n"
    "<C>\r\n <NextLevel = \"\">\r\n <MusicFile = \"c.mid\">\r\n</C>\r\n";

const char* const GAME_OTHER = "<version = 2>\r\n<width = 100>\r\n<hight = 100>\r\n<StartLevel = \"Other\">\r\n"
                               "<Other>\r\n <NextLevel = \"\">\r\n <MusicFile = \"c.mid\">\r\n</Other>\r\n";

void EditorFixture::SetUp() {
  // Recovery copies go to a state folder of the test's own, never the user's.
  setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);  // and recent games to its own settings
  // The user's own tools, textures and games: a folder of the test's own too, so that tools a user
  // keeps in theirs never join the test's.
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  DIALOG::RESETFORTESTS();
  MUSIC::SETAUDIOLAYER(&audio);
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  TREE::CLEAR(APP::document);
  APP::document = TREE::INIT();
  APP::documentPath = APP::PROGRAMDIR() + "/Unnamed.hlv";
  for (float& v : MUSICVOLUMES) v = 1.0f;

  fs::create_directories(dir.path() / "tools");
  fs::copy_file(RECORDING_TOOL, dir.path() / "tools" / "recording_tool.so");
  fs::copy_file(PRESET_TOOL, dir.path() / "tools" / "preset_tool.so");
  fs::create_directories(dir.path() / "music");
  for (const char* song : {"c.mid", "a.mid", "b.mid"}) testsupport::writeFile(dir.file("music/" + std::string(song)), "MThd");

  TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
  TREE::SETSTRING(APP::config, "ShaderFile", SHADER_DIR);
  // The music folder is named relative to the program directory, as the editor's own is.
  TREE::SETSTRING(APP::config, "MusicFile", fs::relative(dir.path() / "music", APP::PROGRAMDIR()).string() + "/");
}

// The windows go first, while the level, the tools and the trees they may show still exist. The
// music player is released before the audio layer is withdrawn. Both trees end as fresh empty
// ones, so the global pointers stay usable.
void EditorFixture::TearDown() {
  DIALOG::RESETFORTESTS();
  SIMCLOCK::RESET();
  LIVEVIEW::toolbar = nullptr;
  MAINWINDOW::SETPANELWIDTH(0.0);  // a dragged panel edge stays with its test
  LIVEVIEW::SETEDITRESTARTS(true);  // as the program starts
  PANEL::window = nullptr;
  PANEL::currentInstance = PANEL::CURRENTINSTANCE{};
  RENDER::currentLevel = nullptr;
  if (RENDER::musicPlayer != nullptr) MUSIC::RELEASE(RENDER::musicPlayer);
  RENDER::musicPlayer = nullptr;
  TOOLS::UNLOAD();
  MUSIC::SETAUDIOLAYER(nullptr);
  TREE::CLEAR(APP::document);
  APP::document = TREE::INIT();
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
}

namespace {
using RECORDINGPROC = const char* (*)();
using CLEARPROC = void (*)();
}  // namespace

// Asks each loaded tool for a RECORDING function and returns the answer of the first that has one;
// tools without it are passed over. With none, the test is marked failed but runs on with an empty
// text.
std::string EditorFixture::recording() const {
  for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next)
    if (auto get = reinterpret_cast<RECORDINGPROC>(LIBRARY::SYMBOL(t->library, "RECORDING"))) return get();
  ADD_FAILURE() << "the recording tool is not loaded";
  return "";
}

// Clears every tool that offers the function and, unlike recording(), does not complain when none
// does.
void EditorFixture::clearRecording() {
  for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next)
    if (auto clear = reinterpret_cast<CLEARPROC>(LIBRARY::SYMBOL(t->library, "CLEARRECORDING"))) clear();
}

std::string EditorFixture::writeGame(const std::string& name, const std::string& text) const {
  const std::string file = dir.file(name);
  testsupport::writeFile(file, text);
  return file;
}

std::vector<std::string> entries(const DIALOG::WINDOW* dialog, int32_t id) {
  std::vector<std::string> all;
  for (int32_t i = 0; i < DIALOG::COUNT(dialog, id); ++i) all.push_back(DIALOG::GETENTRY(dialog, id, i));
  return all;
}

}  // namespace editortest
