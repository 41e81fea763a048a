// A drag in the view reaches the document: the editor's real loop (SDL window, Mesa GL, the example
// Emitter tool) gets the mouse events a user's drag makes, in the order SDL delivers them, and the
// instance's new place is in the game, one step of the history, and there again after a save and
// a reopen.
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "editor/document.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/tree_text.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

const char* const GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"aurora.mid\">\r\n"
    " <Emitter>\r\n  <x = 200>\r\n  <y = 150>\r\n  <rate = 40>\r\n  <life = 20>\r\n </Emitter>\r\n</Field>\r\n";

// Window pixel of a point of the game, from the view's rectangle and the game area in it.
SDL_Point pixelOf(float gameX, float gameY) {
  const VIEW::AREA area = MAINWINDOW::VIEWAREA();
  const VIEWSTATE& v = TOOLS::viewState;
  const float fx = gameX / v.gameWidth, fy = gameY / v.gameHeight;
  return SDL_Point{area.x + static_cast<int>(std::lround(v.viewX + fx * v.viewWidth)),
                   area.y + static_cast<int>(std::lround(v.viewY + v.viewHeight - fy * v.viewHeight))};
}

void pushMouse(uint32_t type, SDL_Point at, bool leftDown) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(MAINWINDOW::sdlWindow);
    e.motion.x = at.x;
    e.motion.y = at.y;
    e.motion.state = leftDown ? SDL_BUTTON_LMASK : 0;
  } else {
    e.button.windowID = SDL_GetWindowID(MAINWINDOW::sdlWindow);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = at.x;
    e.button.y = at.y;
  }
  SDL_PushEvent(&e);
}

class ViewDragTest : public EditorFixture {
 protected:
  void TearDown() override {
    MAINWINDOW::passHook = nullptr;
    if (!oldFolder.empty()) fs::current_path(oldFolder);
    EditorFixture::TearDown();
  }

  // Runs the whole editor from its entry in the test's folder, with the example tools.
  void runEditor(std::function<void()> script) {
    const fs::path run(RUN_EDITOR_DIR);
    const std::string music = fs::relative(run / "music", APP::PROGRAMDIR()).string() + "/";
    testsupport::writeFile(dir.file("Config.hlc"),
                           "<LogFile = \"editor.log\">\r\n<ToolFile = \"" + (run / "tools").string() + "/\">\r\n" +
                               "<TextureFile = \"" + (run / "textures").string() + "/\">\r\n" +
                               "<ShaderFile = \"" + (run / "shaders").string() + "/\">\r\n" +
                               "<MusicFile = \"" + music + "\">\r\n" +
                               "<Screen>\r\n <Width = 1024>\r\n <Hight = 720>\r\n</Screen>\r\n");
    oldFolder = fs::current_path().string();
    fs::current_path(dir.path());
    MAINWINDOW::passHook = [this, script] {
      if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) {  // the open chooser
        DIALOG::USEREDIT(modal, IDC_FILENAME, game);
        DIALOG::USERENTER(modal);
        return;
      }
      // A script that never finishes must not hang the test.
      if (++passes > 5000) {
        ADD_FAILURE() << "the script did not finish";
        MAINWINDOW::CLOSEATONCE();
        return;
      }
      script();
    };
    ENTRY::RUN(MAINWINDOW::RUN);
  }

  std::string game;
  std::string oldFolder;
  int passes = 0;
};

TEST_F(ViewDragTest, ADraggedInstanceIsStoredAsOneStepAndASaveAndReopenPutsItWhereItWasDropped) {
  game = writeGame("field.hlv", GAME);
  const float targetX = 500.0f, targetY = 400.0f;
  int phase = 0, wait = 0, step = 0;
  SDL_Point from{}, to{};
  std::string opened, dropped;
  int32_t droppedX = 0, droppedY = 0;
  auto panel = [] { return MAINWINDOW::panelWindow; };

  runEditor([&] {
    if (wait > 0) {  // frames run meanwhile
      --wait;
      return;
    }
    switch (phase) {
      case 0:
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);
        DIALOG::USERSELECT(panel(), IDC_PARAMS, DIALOG::FINDENTRY(panel(), IDC_PARAMS, "x"));
        opened = testsupport::readFile(game);
        phase = 1;
        return;
      case 1:  // the view has drawn the level: the game area is known
        if (TOOLS::viewState.viewWidth <= 0 || TOOLS::viewState.gameWidth != 800.0f) return;
        from = pixelOf(200.0f, 150.0f);
        to = pixelOf(targetX, targetY);
        pushMouse(SDL_MOUSEMOTION, from, false);  // over the instance: it is picked
        phase = 2;
        wait = 5;
        return;
      case 2:
        // Until the pointer is over the instance and a frame has picked it (the dialogs' drawer may
        // take the first move while it still thinks the pointer is over one of them).
        if (TOOLS::viewState.hoverItem == 0) {
          pushMouse(SDL_MOUSEMOTION, from, false);
          wait = 3;
          return;
        }
        pushMouse(SDL_MOUSEBUTTONDOWN, from, true);
        pushMouse(SDL_MOUSEMOTION, from, true);
        phase = 3;
        wait = 3;
        return;
      case 3: {  // the drag, one move per pass
        ++step;
        const SDL_Point at{from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10};
        pushMouse(SDL_MOUSEMOTION, at, true);
        if (step == 10) phase = 4;
        return;
      }
      case 4:
        EXPECT_EQ(TREE::GETINT(APP::document, "Field[1].Emitter[1].x"), 200);  // not before the release
        EXPECT_FALSE(HISTORY::MODIFIED());
        pushMouse(SDL_MOUSEBUTTONUP, to, false);
        phase = 5;
        wait = 3;
        return;
      case 5: {
        droppedX = TREE::GETINT(APP::document, "Field[1].Emitter[1].x");
        droppedY = TREE::GETINT(APP::document, "Field[1].Emitter[1].y");
        EXPECT_NEAR(droppedX, targetX, 3.0);
        EXPECT_NEAR(droppedY, targetY, 3.0);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), droppedX);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "y"), droppedY);
        EXPECT_EQ(TREE::GETINT(APP::document, "Field[1].Emitter[1].rate"), 40);  // untouched values stay
        EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), std::to_string(droppedX));
        EXPECT_EQ(HISTORY::UNDOSTEPS(), 1u);
        EXPECT_EQ(HISTORY::UNDOLABEL(), "Move Instance");
        EXPECT_TRUE(HISTORY::MODIFIED());
        const std::string snapshot = dir.file("snapshot.hlv");
        TREE::SAVE(snapshot, APP::document);
        dropped = testsupport::readFile(snapshot);

        // Undo puts the instance back, in the document and in the tool; redo drops it again.
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_UNDO);
        TREE::SAVE(snapshot, APP::document);
        EXPECT_EQ(testsupport::readFile(snapshot), opened);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), 200);
        EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), "200");
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_REDO);
        TREE::SAVE(snapshot, APP::document);
        EXPECT_EQ(testsupport::readFile(snapshot), dropped);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), droppedX);

        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_SAVE);
        EXPECT_FALSE(HISTORY::MODIFIED());
        EXPECT_EQ(testsupport::readFile(game), dropped);
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), droppedX);
        EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "y"), droppedY);
        phase = 6;
        DIALOG::USERCLOSE(MAINWINDOW::mainWindow);  // nothing unsaved: closes without asking
        return;
      }
      default: return;
    }
  });
  EXPECT_EQ(phase, 6);
  EXPECT_EQ(MAINWINDOW::mainWindow, nullptr);
  const std::string log = testsupport::readFile(dir.file("editor.log"));
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace editortest
