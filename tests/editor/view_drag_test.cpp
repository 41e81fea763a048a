// A drag in the view reaches the document: the editor's real loop (SDL window, Mesa GL, the example
// Emitter tool) gets the mouse events a user's drag makes, in the order SDL delivers them, and the
// instance's new place is in the game, one step of the history, and there again after a save and
// a reopen. And the history walks back and forth through exactly the states the game had, over
// drags, typed values, level and tool edits in any order. And the panel's left edge, taken by the
// real drawer: the sideways cursor over it, a drag that widens the panel, kept for the next start.
#include <SDL.h>
#include <imgui.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor/window_settings.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/tree_text.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

const char* const GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"aurora.mid\">\r\n"
    " <Emitter>\r\n  <x = 200>\r\n  <y = 150>\r\n  <rate = 40>\r\n  <life = 20>\r\n </Emitter>\r\n</Field>\r\n";

// Window pixel of a point of the game, from the view's rectangle and the game area in it (viewY
// from the view's bottom edge).
SDL_Point pixelOf(float gameX, float gameY) {
  const VIEW::AREA area = MAINWINDOW::VIEWAREA();
  const VIEWSTATE& v = TOOLS::viewState;
  const float fx = gameX / v.gameWidth, fy = gameY / v.gameHeight;
  return SDL_Point{area.x + static_cast<int>(std::lround(v.viewX + fx * v.viewWidth)),
                   area.y + static_cast<int>(std::lround(area.height - v.viewY - fy * v.viewHeight))};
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
    // The folder to go back to is the one before the first run (a test may run the editor again).
    if (oldFolder.empty()) oldFolder = fs::current_path().string();
    fs::current_path(dir.path());
    MAINWINDOW::passHook = [this, script] {
      if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) {
        if (modal->def->id == IDD_SAVECHANGES) {  // closing with changes: they are not kept
          DIALOG::USERCLICK(modal, IDC_DONTSAVE);
        } else {  // the open chooser
          DIALOG::USEREDIT(modal, IDC_FILENAME, game);
          DIALOG::USERENTER(modal);
        }
        return;
      }
      // A script that never finishes must not hang the test.
      if (++passes > maxPasses) {
        ADD_FAILURE() << "the script did not finish";
        MAINWINDOW::CLOSEATONCE();
        return;
      }
      script();
    };
    exitCode = ENTRY::RUN(MAINWINDOW::RUN);
  }

  std::string game;
  std::string oldFolder;
  int passes = 0;
  int maxPasses = 5000;
  int exitCode = -1;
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
  EXPECT_EQ(exitCode, 0);  // a run the user closed
  EXPECT_EQ(MAINWINDOW::mainWindow, nullptr);
  const std::string log = testsupport::readFile(dir.file("editor.log"));
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// Zoomed in or out, a drag in the view moves the instance by the pointer's way in game units: the
// pixels divided by the zoom.
class ZoomedDragTest : public ViewDragTest, public ::testing::WithParamInterface<double> {};

TEST_P(ZoomedDragTest, ADragMovesTheInstanceByThePixelsOverTheZoom) {
  const double zoom = GetParam();
  game = writeGame("field.hlv", GAME);
  int phase = 0, wait = 0, step = 0;
  SDL_Point from{}, to{};
  const int dx = 60, dy = -40;  // pixels: right and up

  runEditor([&] {
    if (wait > 0) {
      --wait;
      return;
    }
    switch (phase) {
      case 0:
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);
        phase = 1;
        return;
      case 1: {  // the game drawn fitted; then zoomed about the instance
        if (TOOLS::viewState.viewWidth <= 0 || TOOLS::viewState.gameWidth != 800.0f) return;
        const VIEW::AREA area = MAINWINDOW::VIEWAREA();
        const SDL_Point at = pixelOf(200.0f, 150.0f);
        VIEW::ZOOMAT(zoom, at.x - area.x, at.y - area.y);
        phase = 2;
        wait = 3;
        return;
      }
      case 2:
        EXPECT_EQ(std::lround(800 * zoom), TOOLS::viewState.viewWidth);
        from = pixelOf(200.0f, 150.0f);
        to = SDL_Point{from.x + dx, from.y + dy};
        pushMouse(SDL_MOUSEMOTION, SDL_Point{from.x + 1, from.y}, false);
        pushMouse(SDL_MOUSEMOTION, from, false);
        phase = 3;
        wait = 3;
        return;
      case 3:
        if (TOOLS::viewState.hoverItem == 0) {
          pushMouse(SDL_MOUSEMOTION, from, false);
          wait = 3;
          return;
        }
        pushMouse(SDL_MOUSEBUTTONDOWN, from, true);
        pushMouse(SDL_MOUSEMOTION, from, true);
        phase = 4;
        wait = 3;
        return;
      case 4:
        ++step;
        pushMouse(SDL_MOUSEMOTION, SDL_Point{from.x + dx * step / 10, from.y + dy * step / 10}, true);
        if (step == 10) phase = 5;
        return;
      case 5:
        pushMouse(SDL_MOUSEBUTTONUP, to, false);
        phase = 6;
        wait = 3;
        return;
      case 6: {
        // One pixel is 1 / zoom units; a unit more for the whole units the tools are given.
        const double slack = 1.0 / zoom + 1.0;
        EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].x"), 200.0 + dx / zoom, slack);
        EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].y"), 150.0 - dy / zoom, slack);
        EXPECT_EQ(HISTORY::UNDOSTEPS(), 1u);
        phase = 7;
        DIALOG::USERCLOSE(MAINWINDOW::mainWindow);  // the question about the change: not kept
        return;
      }
      default: return;
    }
  });
  EXPECT_EQ(phase, 7);
  EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomedDragTest, ::testing::Values(0.5, 4.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "at" + std::to_string(std::lround(info.param * 100.0));
                         });

// ---- The history over every kind of change ------------------------------------------------------

// Work spread over passes of the loop: each call does the next part and gives whether it is done.
using TASK = std::function<bool()>;

// A user's drag of whatever is picked at one point of the game to another: the pointer goes there
// until a frame has picked an instance, the button goes down, ten moves, the button comes up, and
// the hand moves on a little with the button up. *picked tells whether anything was picked (the
// drag is given up after a while otherwise). How the hand comes to the press:
enum class HAND {
  STEADY,           // rests on the point until a frame has picked there, then presses
  BACK_FROM_PANEL,  // after the pick it goes over the panel for a few frames and comes back
                    // quickly, its move and press in one batch of events, before a frame has
                    // seen the pointer back in the view
  FROM_ELSEWHERE,   // rests elsewhere in the view, goes over the panel (the dialogs then have the
                    // pointer), and comes straight to the point and presses at once: the view
                    // never saw the pointer there before the press, as after a menu or dialog
};
TASK dragTask(float fromX, float fromY, float toX, float toY, bool* picked, HAND hand = HAND::STEADY) {
  struct STATE {
    int phase = 0, wait = 0, step = 0, tries = 0;
    SDL_Point from{}, to{};
  };
  auto state = std::make_shared<STATE>();
  *picked = false;
  return [=]() -> bool {
    STATE& d = *state;
    if (d.wait > 0) {
      --d.wait;
      return false;
    }
    switch (d.phase) {
      case 0:
        d.from = pixelOf(fromX, fromY);
        d.to = pixelOf(toX, toY);
        if (hand == HAND::FROM_ELSEWHERE) {
          const SDL_Point rest = pixelOf(TOOLS::viewState.gameWidth - 20.0f, TOOLS::viewState.gameHeight - 20.0f);
          pushMouse(SDL_MOUSEMOTION, rest, false);
          *picked = true;  // nothing to wait for: only the drag's end tells
          d.phase = 7;
          d.wait = 3;
          return false;
        }
        pushMouse(SDL_MOUSEMOTION, SDL_Point{d.from.x + 1, d.from.y}, false);
        pushMouse(SDL_MOUSEMOTION, d.from, false);
        d.phase = 1;
        d.wait = 3;
        return false;
      case 1:
        if (TOOLS::viewState.hoverItem == 0) {
          if (++d.tries > 20) return true;
          pushMouse(SDL_MOUSEMOTION, d.from, false);
          d.wait = 3;
          return false;
        }
        *picked = true;
        if (hand == HAND::BACK_FROM_PANEL) {
          d.phase = 7;
          return false;
        }
        pushMouse(SDL_MOUSEBUTTONDOWN, d.from, true);
        pushMouse(SDL_MOUSEMOTION, d.from, true);
        d.phase = 2;
        d.wait = 2;
        return false;
      case 7: {  // over the panel for a few frames
        const VIEW::AREA area = MAINWINDOW::VIEWAREA();
        // The real pointer too, which the dialogs' drawer reads.
        SDL_WarpMouseInWindow(MAINWINDOW::sdlWindow, area.x + area.width + 40, area.y + 60);
        pushMouse(SDL_MOUSEMOTION, SDL_Point{area.x + area.width + 40, area.y + 60}, false);
        d.phase = 6;
        d.wait = 3;
        return false;
      }
      case 6:  // back from the panel: move and press at once
        SDL_WarpMouseInWindow(MAINWINDOW::sdlWindow, d.from.x, d.from.y);
        // The warp's own move would come after the events below, with the button up.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        pushMouse(SDL_MOUSEMOTION, d.from, false);
        pushMouse(SDL_MOUSEBUTTONDOWN, d.from, true);
        pushMouse(SDL_MOUSEMOTION, d.from, true);
        d.phase = 2;
        d.wait = 2;
        return false;
      case 2: {
        ++d.step;
        pushMouse(SDL_MOUSEMOTION,
                  SDL_Point{d.from.x + (d.to.x - d.from.x) * d.step / 10, d.from.y + (d.to.y - d.from.y) * d.step / 10},
                  true);
        if (d.step == 10) d.phase = 3;
        return false;
      }
      case 3:
        pushMouse(SDL_MOUSEBUTTONUP, d.to, false);
        d.phase = 4;
        d.wait = 2;
        return false;
      case 4:
        pushMouse(SDL_MOUSEMOTION, SDL_Point{d.to.x + 3, d.to.y + 2}, false);
        d.phase = 5;
        d.wait = 2;
        return false;
      case 5: return true;
      default: return true;
    }
  };
}

// A game of one level with an instance of each example tool, apart from each other, with every
// parameter stored (as Add Tool stores them: a field that shows a value the game lacks stores it
// when it loses the focus, which is a change of its own).
const char* const TOOLS_GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"aurora.mid\">\r\n"
    " <Emitter>\r\n  <x = 200>\r\n  <y = 150>\r\n  <rate = 150>\r\n  <speed = 220>\r\n  <direction = 0>\r\n"
    "  <spread = 40>\r\n  <life = 25>\r\n  <hue = 190>\r\n  <huespread = 40>\r\n </Emitter>\r\n"
    " <Vortex>\r\n  <x = 560>\r\n  <y = 420>\r\n  <radius = 120>\r\n  <pull = 40>\r\n  <swirl = 60>\r\n"
    "  <hue = 300>\r\n </Vortex>\r\n"
    " <Resonator>\r\n  <x = 600>\r\n  <y = 160>\r\n  <radius = 70>\r\n  <channel = 1>\r\n  <crowd = 12>\r\n"
    "  <release = 15>\r\n  <hue = 45>\r\n </Resonator>\r\n</Field>\r\n";

// The document as a save writes it, byte for byte.
std::string documentBytes(const std::string& snapshot) {
  EXPECT_TRUE(TREE::SAVE(snapshot, APP::document));
  return testsupport::readFile(snapshot);
}

// Every value of the shown level's instances as the document has it and as the tools hold it; they
// are the same whenever the document is what the user sees.
std::string liveMismatch() {
  std::ostringstream out;
  for (const DOCUMENT::INSTANCE& in : DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), RENDER::currentLevel))
    for (TREE::NODE* n = in.subtree->first; n != nullptr; n = n->next)
      if (TOOLS::GETPARAM(in.tool, in.number, n->name) != n->integer)
        out << in.label << "." << n->name << ": document " << n->integer << ", tool "
            << TOOLS::GETPARAM(in.tool, in.number, n->name) << "; ";
  return out.str();
}

TEST_F(ViewDragTest, TwoDragsOfOneInstanceAreTwoStepsThatUndoAndRedoWalkThroughOneByOne) {
  game = writeGame("field.hlv", GAME);
  const std::string snapshot = dir.file("snapshot.hlv");
  std::vector<std::string> states;  // the game after opening, after the first drag, after the second
  std::vector<TASK> plan;
  bool picked[2] = {false, false};
  float dropY = 0.0f;
  size_t next = 0;
  TASK running;
  plan.push_back([&] {
    DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);
    return true;
  });
  plan.push_back([&] { return TOOLS::viewState.viewWidth > 0 && TOOLS::viewState.gameWidth == 800.0f; });
  plan.push_back([&] {
    states.push_back(documentBytes(snapshot));
    // The hand comes from the panel and grabs at once, as a user's does.
    running = dragTask(200.0f, 150.0f, 420.0f, 300.0f, &picked[0], HAND::BACK_FROM_PANEL);
    return true;
  });
  plan.push_back([&] { return running(); });
  plan.push_back([&] {
    states.push_back(documentBytes(snapshot));
    EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].x"), 420, 3.0);
    EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].y"), 300, 3.0);
    // From where it was dropped, sideways, the hand coming from elsewhere through the panel.
    const float x = static_cast<float>(TREE::GETINT(APP::document, "Field[1].Emitter[1].x"));
    const float y = static_cast<float>(TREE::GETINT(APP::document, "Field[1].Emitter[1].y"));
    running = dragTask(x, y, 600.0f, y, &picked[1], HAND::FROM_ELSEWHERE);
    dropY = y;
    return true;
  });
  plan.push_back([&] { return running(); });
  plan.push_back([&] {
    states.push_back(documentBytes(snapshot));
    EXPECT_TRUE(picked[0] && picked[1]);
    EXPECT_EQ(liveMismatch(), "");
    EXPECT_NE(states[1], states[0]);
    EXPECT_NE(states[2], states[1]);
    EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].x"), 600, 3.0);
    EXPECT_NEAR(TREE::GETINT(APP::document, "Field[1].Emitter[1].y"), dropY, 3.0);
    EXPECT_EQ(HISTORY::UNDOSTEPS(), 2u);
    // Back one drag, back the other, forward both: each time the game as it was then.
    const struct {
      int32_t command;
      size_t state;
      bool canUndo, canRedo;
    } walk[] = {{CMD_UNDO, 1, true, true},  {CMD_UNDO, 0, false, true}, {CMD_UNDO, 0, false, true},
                {CMD_REDO, 1, true, true},  {CMD_REDO, 2, true, false}, {CMD_REDO, 2, true, false},
                {CMD_UNDO, 1, true, true}};
    for (const auto& w : walk) {
      DIALOG::USERMENU(MAINWINDOW::mainWindow, w.command);
      EXPECT_EQ(documentBytes(snapshot), states[w.state]) << "after " << (w.command == CMD_UNDO ? "undo" : "redo");
      EXPECT_EQ(DIALOG::MENUITEMENABLED(MAINWINDOW::mainWindow, CMD_UNDO), w.canUndo);
      EXPECT_EQ(DIALOG::MENUITEMENABLED(MAINWINDOW::mainWindow, CMD_REDO), w.canRedo);
      EXPECT_EQ(liveMismatch(), "");
    }
    DIALOG::USERCLOSE(MAINWINDOW::mainWindow);
    return true;
  });
  runEditor([&] {
    if (next < plan.size() && plan[next]()) ++next;
  });
  EXPECT_EQ(next, plan.size());
  EXPECT_EQ(exitCode, 0);
}

// A user's session drawn at random (a fixed seed each): drags in the view, values typed into the
// value field and the inspector, levels added, renamed, given a next level, deleted and chosen,
// tools added and deleted, with undos and redos between them. After every step the game is, byte
// for byte, the state it had at that point of the history, the Edit menu greys exactly what cannot
// be done, and the tools hold what the document says.
class HistoryWalk {
 public:
  HistoryWalk(unsigned seed, std::string snapshot) : rng_(seed), snapshot_(std::move(snapshot)) {}

  // One pass of the loop; true when the walk is over.
  bool pass() {
    if (running_) {
      if (!running_()) return false;
      running_ = nullptr;
      settle_ = 2;  // a couple of frames run before the step is looked at
    }
    if (settle_ > 0) {
      --settle_;
      return false;
    }
    if (stepDone_) {
      stepDone_();
      stepDone_ = nullptr;
    }
    if (states_.empty()) {
      if (TOOLS::viewState.viewWidth <= 0 || TOOLS::viewState.gameWidth != 800.0f) return false;
      states_.push_back(bytes());
      look("the opened game");
    }
    if (steps_ == STEPS) return true;
    ++steps_;
    next();
    return false;
  }

  int drags() const { return drags_; }
  int picked() const { return pickedDrags_; }
  const std::string& trail() const { return trail_; }

 private:
  static constexpr int STEPS = 70;

  DIALOG::WINDOW* panel() const { return MAINWINDOW::panelWindow; }
  std::string bytes() const { return documentBytes(snapshot_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  // The step was a change of the document: a new state of the history, or, typing on in the
  // field typed into last, the same step grown.
  void changed(const std::string& what, int32_t field = 0) {
    const std::string now = bytes();
    if (now == states_[cursor_]) {
      ADD_FAILURE() << what << " changed nothing\n" << trail_;
      return;
    }
    if (field != 0 && field == typedField_) {
      states_[cursor_] = now;
    } else {
      states_.resize(cursor_ + 1);
      states_.push_back(now);
      ++cursor_;
    }
    typedField_ = field;
    look(what);
  }

  // The step changed nothing in the document.
  void unchanged(const std::string& what) {
    typedField_ = 0;
    look(what);
  }

  void look(const std::string& what) {
    trail_ += std::to_string(steps_) + " " + what + "\n";
    EXPECT_EQ(bytes(), states_[cursor_]) << "after " << what << ", the history's state " << cursor_ << " of "
                                         << states_.size() << "\n" << trail_;
    EXPECT_EQ(HISTORY::UNDOSTEPS(), cursor_) << "after " << what << "\n" << trail_;
    EXPECT_EQ(DIALOG::MENUITEMENABLED(MAINWINDOW::mainWindow, CMD_UNDO), cursor_ > 0) << "after " << what << "\n" << trail_;
    EXPECT_EQ(DIALOG::MENUITEMENABLED(MAINWINDOW::mainWindow, CMD_REDO), cursor_ + 1 < states_.size())
        << "after " << what << "\n" << trail_;
    EXPECT_EQ(liveMismatch(), "") << "after " << what << "\n" << trail_;
  }

  std::vector<DOCUMENT::INSTANCE> instances() const {
    return DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), RENDER::currentLevel);
  }

  void select(int32_t list, int32_t index) { DIALOG::USERSELECT(panel(), list, index); }

  // A new value for the field: typed over the old one, letter by letter.
  void typeValue(int32_t field, int32_t value) {
    DIALOG::USERBACKSPACE(panel(), field, static_cast<int32_t>(DIALOG::GETTEXT(panel(), field).size()));
    DIALOG::USERTYPE(panel(), field, std::to_string(value));
  }

  // A value for the parameter that the tools all take (and that keeps instances in the view).
  int32_t valueFor(const std::string& parameter, int32_t old) {
    for (;;) {
      const int32_t v = parameter == "x" ? between(60, 740) : parameter == "y" ? between(60, 540) : between(10, 16);
      if (v != old) return v;
    }
  }

  void next() {
    const int kind = pick(100);
    const std::vector<DOCUMENT::INSTANCE> shown = instances();
    const std::vector<std::string> levels = DOCUMENT::LEVELS();
    if (kind < 22) {
      if (shown.empty()) return unchanged("no drag: no instance");
      const DOCUMENT::INSTANCE& in = shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))];
      const float x = static_cast<float>(TREE::GETINT(*in.subtree, "x")), y = static_cast<float>(TREE::GETINT(*in.subtree, "y"));
      const bool fromPanel = pick(3) == 0;  // the hand back from the panel, pressing at once
      float tx = 0.0f, ty = 0.0f;
      do {
        tx = static_cast<float>(between(60, 740));
        ty = static_cast<float>(between(60, 540));
      } while (std::hypot(tx - x, ty - y) < 60.0f);
      const std::string what = std::string(fromPanel ? "quick " : "") + "drag of " + in.label + " from " + std::to_string(static_cast<int>(x)) + "," +
                               std::to_string(static_cast<int>(y)) + " to " + std::to_string(static_cast<int>(tx)) +
                               "," + std::to_string(static_cast<int>(ty));
      ++drags_;
      running_ = dragTask(x, y, tx, ty, &dragPicked_, fromPanel ? HAND::BACK_FROM_PANEL : HAND::STEADY);
      stepDone_ = [this, what] {
        if (!dragPicked_) return unchanged(what + ", nothing picked");
        ++pickedDrags_;
        changed(what);
      };
    } else if (kind < 36) {  // the value field, of the instance and parameter shown or others
      if (shown.empty()) return unchanged("no value typed: no instance");
      if (pick(2) == 0 || DIALOG::GETTEXT(panel(), IDC_INSTANCES).empty()) {
        select(IDC_INSTANCES, pick(static_cast<int>(shown.size())));
        select(IDC_PARAMS, pick(DIALOG::COUNT(panel(), IDC_PARAMS)));
        typedField_ = 0;  // another control was used
      }
      if (PANEL::currentInstance.subtree == nullptr) return unchanged("no value typed: no instance chosen");
      const std::string parameter = DIALOG::GETTEXT(panel(), IDC_PARAMS);
      const int32_t value = valueFor(parameter, TREE::GETINT(*PANEL::currentInstance.subtree, parameter));
      typeValue(IDC_VALUE, value);
      changed("value " + std::to_string(value) + " typed for " + DIALOG::GETTEXT(panel(), IDC_INSTANCES) + "." + parameter,
              IDC_VALUE);
    } else if (kind < 44) {  // an inspector row
      if (shown.empty() || PANEL::currentInstance.subtree == nullptr) return unchanged("no row typed: no instance");
      const int32_t rows = std::min(DIALOG::COUNT(panel(), IDC_PARAMS), INSPECTROWS);
      const int32_t row = pick(rows);
      const std::string parameter = DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + row);
      const int32_t value = valueFor(parameter, TREE::GETINT(*PANEL::currentInstance.subtree, parameter));
      typeValue(IDC_INSPECTVALUE + row, value);
      changed("row " + parameter + " typed " + std::to_string(value), IDC_INSPECTVALUE + row);
    } else if (kind < 50) {
      DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
      changed("level added");
    } else if (kind < 55) {
      if (levels.size() < 2) return unchanged("no level deleted: one left");
      select(IDC_LEVELS, pick(static_cast<int>(levels.size())));
      DIALOG::USERCLICK(panel(), IDC_DELETELEVEL);
      changed("level deleted");
    } else if (kind < 60) {
      if (levels.empty()) return unchanged("no level renamed: none");
      const std::string name = DIALOG::GETTEXT(panel(), IDC_NAME) + static_cast<char>('a' + pick(26));
      for (const std::string& l : levels)
        if (strcasecmp(l.c_str(), name.c_str()) == 0) return unchanged("no level renamed: " + name + " is taken");
      // Typed on the end, taken when the typing ends: a step of its own.
      DIALOG::USERTYPE(panel(), IDC_NAME, name.substr(name.size() - 1));
      DIALOG::USERLEAVE(panel(), IDC_NAME);
      changed("level renamed " + name);
    } else if (kind < 64) {
      if (levels.empty()) return unchanged("no next level: no level");
      const std::string before = TREE::GETSTRING(*RENDER::currentLevel, "NextLevel");
      select(IDC_NEXT, pick(DIALOG::COUNT(panel(), IDC_NEXT)));
      const std::string now = TREE::GETSTRING(*RENDER::currentLevel, "NextLevel");
      if (now == before) return unchanged("next level kept: " + now);
      changed("next level " + now + " picked");
    } else if (kind < 68) {
      if (levels.empty()) return unchanged("no level chosen: none");
      select(IDC_LEVELS, pick(static_cast<int>(levels.size())));
      unchanged("level " + DIALOG::GETTEXT(panel(), IDC_LEVELS) + " chosen");
    } else if (kind < 74) {
      if (levels.empty() || shown.size() >= 6) return unchanged("no tool added");
      select(IDC_TOOLS, pick(DIALOG::COUNT(panel(), IDC_TOOLS)));
      DIALOG::USERCLICK(panel(), IDC_ADDTOOL);
      changed(DIALOG::GETTEXT(panel(), IDC_TOOLS) + " added");
    } else if (kind < 78) {
      if (shown.empty()) return unchanged("no tool deleted: none");
      select(IDC_INSTANCES, pick(static_cast<int>(shown.size())));
      const std::string label = DIALOG::GETTEXT(panel(), IDC_INSTANCES);
      DIALOG::USERCLICK(panel(), IDC_DELETETOOL);
      changed(label + " deleted");
    } else if (kind < 91) {
      DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_UNDO);
      if (cursor_ > 0) --cursor_;
      unchanged("undo");
    } else {
      DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_REDO);
      if (cursor_ + 1 < states_.size()) ++cursor_;
      unchanged("redo");
    }
  }

  std::mt19937 rng_;
  std::string snapshot_;
  std::vector<std::string> states_;  // the game at each point of the history
  size_t cursor_ = 0;                // the point it is at
  int32_t typedField_ = 0;           // the field the last step typed into, 0 after anything else
  std::string trail_;                // the steps so far, for the failure messages
  TASK running_;
  std::function<void()> stepDone_;
  int settle_ = 0;
  int steps_ = 0;
  int drags_ = 0, pickedDrags_ = 0;
  bool dragPicked_ = false;
};

TEST_F(ViewDragTest, RandomEditsUndosAndRedosWalkThroughExactlyTheStatesTheGameHad) {
  maxPasses = 20000;
  for (const unsigned seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    game = writeGame("tools.hlv", TOOLS_GAME);
    passes = 0;
    HistoryWalk walk(seed, dir.file("snapshot.hlv"));
    bool opened = false, over = false;
    runEditor([&] {
      if (!opened) {
        opened = true;
        DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN);
        return;
      }
      if (over || !walk.pass()) return;
      over = true;
      DIALOG::USERCLOSE(MAINWINDOW::mainWindow);
    });
    EXPECT_TRUE(over) << walk.trail();
    EXPECT_EQ(exitCode, 0);
    // Most drags found their instance: the walk did drag.
    EXPECT_GE(walk.picked() * 4, walk.drags() * 3) << walk.trail();
    if (HasFailure()) break;  // one seed's trail is enough to read
  }
}

// The pointer on the display, at a pixel of the editor's window: the dialogs' drawer holds a drag
// only while the display says the button is down, which events pushed into SDL do not tell it.
void realPointer(const std::string& action, SDL_Point at = SDL_Point{-1, -1}) {
  std::string command = "xdotool";
  if (at.x >= 0) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(MAINWINDOW::sdlWindow, &x, &y);
    command += " mousemove " + std::to_string(x + at.x) + " " + std::to_string(y + at.y);
  }
  command += " " + action + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(ViewDragTest, ThePanelsEdgeShowsTheSidewaysCursorAndADragWidensThePanelForTheNextStartToo) {
  int phase = 0, wait = 0, step = 0, tries = 0;
  SDL_Point edge{}, inView{};
  int32_t startWidth = 0, viewWidth = 0;
  double units = 0.0;  // the dragged width in the loop's dialog units
  bool sidewaysInTheView = true, sidewaysOverTheEdge = false, sidewaysWhileDragging = true;
  auto panel = [] { return MAINWINDOW::panelWindow; };
  const int dragged = 90;

  runEditor([&] {
    if (wait > 0) {  // frames run meanwhile
      --wait;
      return;
    }
    const bool sideways = ImGui::GetMouseCursor() == ImGuiMouseCursor_ResizeEW;
    switch (phase) {
      case 0: {  // the panel's edge in window pixels, below the menu bar
        const VIEW::AREA area = MAINWINDOW::VIEWAREA();
        const int menu = area.y - DIALOG::CONTROLRECT(MAINWINDOW::mainWindow, IDC_VIEW).top;
        const DIALOG::RECT p = DIALOG::WINDOWRECT(panel());
        startWidth = p.width();
        viewWidth = area.width;
        edge = SDL_Point{p.left + 2, menu + p.height() / 2};
        inView = SDL_Point{area.x + area.width / 2, area.y + area.height / 2};
        realPointer("", inView);
        phase = 1;
        wait = 5;
        return;
      }
      case 1:
        sidewaysInTheView = sideways;
        realPointer("", edge);
        phase = 2;
        wait = 5;
        return;
      case 2:
        // A loaded display may take a few frames to tell where the pointer went.
        if (!sideways && ++tries < 50) return;
        sidewaysOverTheEdge = sideways;
        realPointer("mousedown 1");
        phase = 3;
        wait = 5;
        return;
      case 3:  // to the left in three moves
        if (step > 0) sidewaysWhileDragging = sidewaysWhileDragging && sideways;
        ++step;
        realPointer("", SDL_Point{edge.x - dragged * step / 3, edge.y});
        if (step == 3) phase = 4;
        wait = 5;
        return;
      case 4:
        realPointer("mouseup 1");
        phase = 5;
        tries = 0;
        wait = 5;
        return;
      case 5:
        if (DIALOG::WINDOWRECT(panel()).width() != startWidth + dragged && ++tries < 50) return;
        EXPECT_EQ(DIALOG::WINDOWRECT(panel()).width(), startWidth + dragged);
        EXPECT_EQ(MAINWINDOW::VIEWAREA().width, viewWidth - dragged);
        EXPECT_EQ(DIALOG::WIDTHTOPIXELS(MAINWINDOW::PANELWIDTH()), startWidth + dragged);
        units = DIALOG::WIDTHTODLU(startWidth + dragged);
        realPointer("", inView);
        MAINWINDOW::CLOSEATONCE();
        phase = 6;
        return;
      default: return;
    }
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(phase, 6);
  EXPECT_FALSE(sidewaysInTheView);
  EXPECT_TRUE(sidewaysOverTheEdge);
  EXPECT_TRUE(sidewaysWhileDragging);
  // Kept in the settings: the next start lays the panel out this wide again.
  const WINDOWSETTINGS::STATE kept = WINDOWSETTINGS::LOAD();
  EXPECT_GT(units, 0.0);
  EXPECT_NEAR(kept.panelWidth, units, 0.005);
}

}  // namespace
}  // namespace editortest
