// The timeline under the view in the real program, driven with the real pointer: a game whose
// Emitter's rate has a key of 0 at 0 s and one of 3000 at 6 s, on a song in 4/4 at 120 (bar 2 at
// 2 s). The later key dragged to bar 2 lands there (the saved file says so), the view shows
// particles at 3 s and none at 1.5 s, and Ctrl+Z takes the drag back: at 3 s the view is empty
// again. Where the strip's keys and ruler lie is read from the screenshots (the keys' colour), not
// assumed; each step waits for what it should bring about.
#include <regex>

#include "assets/music/smf_writer.h"
#include "editor_e2e.h"

namespace editore2e {
namespace {

const char* const GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Beat\">\r\n"
    "<Beat>\r\n <NextLevel = \"\">\r\n <MusicFile = \"four.mid\">\r\n"
    " <Emitter>\r\n  <x = 320>\r\n  <y = 240>\r\n  <rate = 0>\r\n  <hue = 120>\r\n  <huespread = 0>\r\n"
    " </Emitter>\r\n"
    " <Timeline>\r\n  <Track>\r\n   <Tool = \"Emitter\">\r\n   <Instance = 1>\r\n   <Parameter = \"rate\">\r\n"
    "   <Key>\r\n    <Time = 0>\r\n    <Value = 0>\r\n    <Ease = \"step\">\r\n   </Key>\r\n"
    "   <Key>\r\n    <Time = 6>\r\n    <Value = 3000>\r\n    <Ease = \"step\">\r\n   </Key>\r\n"
    "  </Track>\r\n </Timeline>\r\n"
    "</Beat>\r\n";

// 4/4 at 120 for 20 bars (40 s: the timeline does not repeat within the test's moments).
std::string fourFour() {
  songs::File file(480, 120);
  file.metre(0, 4, 2);
  songs::Track& piano = file.addTrack("Piano");
  piano.note(0, 0, 60, 90, 480);
  const std::vector<uint8_t> bytes = file.bytes(80 * 480);
  return std::string(bytes.begin(), bytes.end());
}

// The keys' diamonds on the strip: centres of runs of the key colour (blue, or the selected key's
// yellow) in the lower half of the window, left to right.
struct KEYS {
  std::vector<int> xs;
  int y = -1;
  int selected = -1;  // x of the yellow one's middle
};
KEYS keysIn(const Picture& p) {
  KEYS k;
  std::vector<int> columns;
  long ys = 0, count = 0;
  int yellowFrom = -1, yellowTo = -1;
  for (int x = 0; x < p.width; ++x) {
    bool hit = false;
    for (int y = p.height / 2; y < p.height; ++y) {
      const uint8_t* c = p.rgbAt(x, y);
      const bool blue = std::abs(c[0] - 96) <= 6 && std::abs(c[1] - 196) <= 6 && c[2] >= 249;
      const bool yellow = c[0] >= 249 && std::abs(c[1] - 214) <= 6 && std::abs(c[2] - 64) <= 6;
      if (blue || yellow) {
        hit = true;
        ys += y;
        ++count;
        if (yellow && yellowFrom < 0) yellowFrom = x;
        if (yellow) yellowTo = x;
      }
    }
    if (hit) columns.push_back(x);
  }
  for (size_t i = 0; i < columns.size();) {
    size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1] <= columns[j] + 4) ++j;  // the playhead may cross one
    if (j - i >= 3) k.xs.push_back((columns[i] + columns[j]) / 2);
    i = j + 1;
  }
  if (yellowFrom >= 0) k.selected = (yellowFrom + yellowTo) / 2;
  if (count > 0) k.y = static_cast<int>(ys / count);
  return k;
}

// The particles of the view (green, strongly coloured) in its upper part, where the Emitter in its
// middle sprays them: below the toolbar, above the Emitter's own mark.
int particles(const Picture& p, int stripTop) {
  const int top = BAR + unitsY(20) + 5;
  return colouredPixels(p, 0, top, WINDOW_WIDTH - unitsX(105), (top + stripTop) / 2 - 90);
}

std::string savedTimes(const std::string& file) {
  const std::string text = testsupport::readFile(file);
  std::string times;
  static const std::regex time(R"(<Time = ([0-9.]+)>)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), time); it != std::sregex_iterator(); ++it)
    times += (times.empty() ? "" : " ") + (*it)[1].str();
  return times;
}

TEST_F(EditorEndToEnd, AKeyDraggedToBarTwoBringsTheParticlesThereAndCtrlZTakesItBack) {
  // The song in a music folder of the test's own.
  fs::create_directory(dir.path() / "music");
  testsupport::writeFile(dir.file("music/four.mid"), fourFour());
  std::string config = testsupport::readFile(dir.file("Config.hlc"));
  config = std::regex_replace(config, std::regex(R"(<MusicFile = "[^"]*">)"),
                              "<MusicFile = \"" + (dir.path() / "music").string() + "/\">");
  testsupport::writeFile(dir.file("Config.hlc"), config);
  const std::string game = dir.file("beat.hlv");
  testsupport::writeFile(game, GAME);
  const std::string title = "Halcyra Particle Editor - beat.hlv";

  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  const auto click = [&](int px, int py) {
    run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py) + " click 1");
  };

  // The strip shows two keys on one row.
  const Picture first = waitForPicture(x.display(), window, [](const Picture& p) { return keysIn(p).xs.size() == 2; });
  KEYS keys = keysIn(first);
  ASSERT_EQ(keys.xs.size(), 2u) << "the timeline does not show the two keys";
  const int x0 = keys.xs[0], rowY = keys.y;
  const double perSecond = (keys.xs[1] - x0) / 6.0;
  ASSERT_GT(perSecond, 20.0);
  const auto xAt = [&](double seconds) { return x0 + static_cast<int>(std::lround(seconds * perSecond)); };
  const int rulerY = rowY - unitsY(10);
  const int stripTop = rulerY - unitsY(5);

  // The playhead clicked at 3 s on the ruler: the level runs there and pauses, still without
  // particles (the rate's key of 3000 is at 6 s).
  click(xAt(3.0), rulerY);

  // The key at 6 s pressed (it turns yellow), dragged in steps to just past bar 2 and let go: it
  // snaps to bar 2's beat.
  run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(xAt(6.0)) + " " + std::to_string(rowY) +
                       " mousedown 1");
  ASSERT_GE(keysIn(waitForPicture(x.display(), window, [&](const Picture& p) { return keysIn(p).selected >= 0; })).selected, 0)
      << "the pressed key is not selected";
  for (int i = 1; i <= 8; ++i) {
    const int px = xAt(6.0) + (xAt(2.1) - xAt(6.0)) * i / 8;
    run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(rowY));
  }
  // The dragged key is drawn at the snapped time while held.
  const auto atBarTwo = [&](const Picture& p) {
    const KEYS k = keysIn(p);
    return k.selected >= 0 && std::abs(k.selected - xAt(2.0)) <= 2;
  };
  EXPECT_TRUE(atBarTwo(waitForPicture(x.display(), window, atBarTwo))) << "the held key is not on bar 2";
  run(x.display(), "xdotool mouseup 1");
  ASSERT_TRUE(waitForName(x.display(), window, title + " *", 20.0)) << "the drag changed nothing";
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  EXPECT_EQ(savedTimes(game), "0 2") << "the key did not land on bar 2 (2 s)";

  // At 3 s the view now shows particles, at 1.5 s none: the step is on bar 2. (Each wait is for a
  // change from what the moment before showed.)
  click(xAt(3.0), rulerY);
  Picture shot = waitForPicture(x.display(), window, [&](const Picture& p) { return particles(p, stripTop) > 500; });
  EXPECT_GT(particles(shot, stripTop), 500) << "no particles at 3 s";
  click(xAt(1.5), rulerY);
  shot = waitForPicture(x.display(), window, [&](const Picture& p) { return particles(p, stripTop) < 20; });
  EXPECT_LT(particles(shot, stripTop), 20) << "particles at 1.5 s, before bar 2";

  // Ctrl+Z: the key is back at 6 s, and at 3 s the view is empty again, as it shows particles at 6.5 s.
  run(x.display(), "xdotool key --window " + window + " ctrl+z");
  ASSERT_TRUE(waitForName(x.display(), window, title + " *", 20.0));
  const auto backAtSix = [&](const Picture& p) {
    const KEYS k = keysIn(p);
    return k.xs.size() == 2 && std::abs(k.xs[1] - xAt(6.0)) <= 2;
  };
  EXPECT_TRUE(backAtSix(waitForPicture(x.display(), window, backAtSix))) << "undo did not take the drag back";
  click(xAt(6.5), rulerY);
  shot = waitForPicture(x.display(), window, [&](const Picture& p) { return particles(p, stripTop) > 500; });
  EXPECT_GT(particles(shot, stripTop), 500) << "no particles at 6.5 s after the undo";
  click(xAt(3.0), rulerY);
  shot = waitForPicture(x.display(), window, [&](const Picture& p) { return particles(p, stripTop) < 20; });
  EXPECT_LT(particles(shot, stripTop), 20) << "particles at 3 s after the undo";
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForName(x.display(), window, title, 20.0));
  EXPECT_EQ(savedTimes(game), "0 6");

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace editore2e
