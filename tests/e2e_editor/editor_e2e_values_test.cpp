// The real editor, a value dragged in the inspector with the mouse: the view's particles take the
// new colour at once, the game holds the value the drag's distance gives, and Ctrl+Z brings the old
// value and colour back. It moves the pointer, so it runs alone.
#include "editor_e2e.h"

namespace editore2e {
namespace {

// One Emitter that sprays blue (hue 240, no wander) in all directions from the middle of the game.
const char* const BLUE_GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Emitter>\r\n  <x = 400>\r\n  <y = 300>\r\n  <rate = 400>\r\n  <speed = 150>\r\n  <direction = 0>\r\n"
    "  <spread = 360>\r\n  <life = 20>\r\n  <hue = 240>\r\n  <huespread = 0>\r\n </Emitter>\r\n</Field>\r\n";

// Pixels of the view whose colour is clearly of one primary: 0 red, 1 green, 2 blue.
int primaryPixels(const Picture& p, int primary) {
  const int x1 = WINDOW_WIDTH - unitsX(105), y0 = BAR + unitsY(14), y1 = WINDOW_HEIGHT - BAR;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < x1; ++x) {
      const uint8_t* c = p.rgbAt(x, y);
      const int mine = c[primary], other = std::max(c[(primary + 1) % 3], c[(primary + 2) % 3]);
      if (mine > 150 && mine - other > 60) ++n;
    }
  return n;
}

int savedHue(const std::string& game) {
  TREE::HEADER saved = TREE::LOAD(game);
  const int32_t hue = TREE::GETINT(saved, "Field[1].Emitter[1].hue");
  TREE::CLEAR(saved);
  return hue;
}

// The view once its particles are mostly of one primary rather than another: the old colour's
// trails fade frame by frame, so a slow build (the sanitizers) takes longer to lose them. Gives the
// last picture looked at, after 20 s at most.
Picture viewOnceMostly(const std::string& display, const std::string& window, int primary, int other) {
  Picture picture;
  testsupport::waitUntil(20.0, [&] {
    picture = screenshot(display, window);
    return primaryPixels(picture, primary) > 10 * std::max(1, primaryPixels(picture, other));
  }, 0.5);
  return picture;
}

TEST_F(EditorEndToEnd, AValueDraggedInTheInspectorRecoloursTheViewAndCtrlZBringsItBack) {
  const std::string game = dir.file("values.hlv");
  testsupport::writeFile(game, BLUE_GAME);
  const std::string title = "Halcyra Particle Editor - values.hlv";
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  pause(1.5);
  const Picture blue = screenshot(x.display(), window);
  ASSERT_EQ(blue.width, WINDOW_WIDTH);
  EXPECT_GT(primaryPixels(blue, 2), 10 * std::max(1, primaryPixels(blue, 1))) << "the particles are not blue";

  // The Emitter's hue is the inspector's eighth row; the drag runs 120 pixels to the left in steps,
  // with the button down all the way.
  const int row = 228 + 12 * 7;
  const std::string start = panelPoint(52, row, 40, 12);
  const int startX = std::stoi(start.substr(0, start.find(' '))), y = std::stoi(start.substr(start.find(' ') + 1));
  run(x.display(), "xdotool mousemove --window " + window + " " + start);
  pause(0.5);
  run(x.display(), "xdotool mousedown 1");
  pause(0.3);
  for (int moved = 10; moved <= 120; moved += 10) {
    run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(startX - moved) + " " + std::to_string(y));
    pause(0.15);
  }
  pause(0.5);
  run(x.display(), "xdotool mouseup 1");
  // The pointer rests in a corner of the view, where no tooltip covers the particles.
  run(x.display(), "xdotool mousemove --window " + window + " 10 " + std::to_string(BAR + unitsY(14) + 10));
  ASSERT_TRUE(waitForName(x.display(), window, title + " *", 20.0)) << "the drag changed nothing";
  pause(2.0);  // the blue particles die out (2 seconds at most)
  const Picture green = viewOnceMostly(x.display(), window, 1, 2);
  EXPECT_GT(primaryPixels(green, 1), 10 * std::max(1, primaryPixels(green, 2))) << "the view did not turn green";

  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  EXPECT_EQ(savedHue(game), 240 - 120) << "a pixel of the drag is a step of the value";

  // Ctrl+Z: the drag was one step, and undoing it gives the blue back.
  run(x.display(), "xdotool key --window " + window + " ctrl+z");
  ASSERT_TRUE(waitForName(x.display(), window, title + " *", 20.0));
  pause(2.0);
  const Picture again = viewOnceMostly(x.display(), window, 2, 1);
  EXPECT_GT(primaryPixels(again, 2), 10 * std::max(1, primaryPixels(again, 1))) << "the view did not turn blue again";
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  EXPECT_EQ(savedHue(game), 240);

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace editore2e
