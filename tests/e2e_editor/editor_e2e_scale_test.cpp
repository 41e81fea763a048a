// The interface's size and the window's place: the real editor on a display of 192 dpi draws its
// text twice as tall as on one of 100 dpi, View > Zoom's keys do the same on the plain display, and
// the zoom, the window's size and its place, and the width the panel's edge was dragged to are there
// again at the next start.
#include "editor_e2e.h"

namespace editore2e {
namespace {

// The panel's width in a row of the picture where the view beside it is black (a game without
// levels shows nothing) and the panel shows its frames on its own grey: from the first pixel that
// is not black to the window's right edge.
int panelWidth(const Picture& p, int y) {
  if (y < 0 || y >= p.height) return 0;
  for (int x = 0; x < p.width; ++x) {
    const uint8_t* c = p.rgbAt(x, y);
    if (std::max({c[0], c[1], c[2]}) > 6) return p.width - x;
  }
  return 0;
}

// The height in pixels of the menu bar's text ("File  Edit  View"): the first run of rows from the
// window's top that hold its light pixels.
int menuTextRows(const Picture& p, int stripHeight) {
  int first = -1, last = -1;
  for (int y = 0; y < std::min(stripHeight, p.height); ++y) {
    bool light = false;
    for (int x = 0; x < std::min(200, p.width) && !light; ++x) {
      const uint8_t* c = p.rgbAt(x, y);
      light = c[0] > 170 && c[1] > 170 && c[2] > 170;
    }
    if (light && first < 0) first = y;
    if (light) last = y;
    if (!light && first >= 0) break;
  }
  return first < 0 ? 0 : last - first + 1;
}

// Distinct levels of grey among the text's pixels: a font rasterised at its size has smooth edges,
// many levels; a bitmap font magnified has hard ones, few.
int greyLevels(const Picture& p, int stripHeight) {
  std::vector<bool> seen(256, false);
  for (int y = 0; y < std::min(stripHeight, p.height); ++y)
    for (int x = 0; x < std::min(200, p.width); ++x) seen[p.rgbAt(x, y)[0]] = true;
  return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

struct Seen {
  Picture picture;
  int width = 0, height = 0, x = 0, y = 0;
};

// A row of the panel's empty inspector (no instance shown), in window pixels at scale 1.
constexpr int INSPECTOR_ROW = BAR + (290 * 13 + 4) / 8;

class InterfaceScaleEndToEnd : public EditorEndToEnd {
 protected:
  // Starts the editor on the display, lets the keys act, takes its picture and geometry, and closes it.
  // "%w" in a command stands for the window.
  Seen runEditor(const std::string& display, const std::vector<std::string>& commands) {
    Editor editor(dir.path().string(), display);
    EXPECT_TRUE(waitForLog(log, "[MUSIC.INIT]", 60.0)) << testsupport::readFile(log);
    const std::string window = run(display, "xdotool search --sync --onlyvisible --pid " +
                                                std::to_string(editor.pid()) + " --name 'Halcyra Particle Editor' | head -1");
    EXPECT_FALSE(window.empty());
    for (std::string command : commands) {
      for (size_t at = command.find("%w"); at != std::string::npos; at = command.find("%w", at))
        command.replace(at, 2, window);
      run(display, "xdotool " + command);
      pause(0.5);
    }
    pause(1.0);
    Seen r;
    // Once the window shows its menu (a loaded machine may be slow with the first frames).
    const double end = now() + 20.0;
    do {
      r.picture = screenshot(display, window);
    } while (menuTextRows(r.picture, 120) == 0 && now() < end && (pause(0.3), true));
    const std::string geometry = run(display, "xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &r.x);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &r.y);
    std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d", &r.width);
    std::sscanf(geometry.c_str() + geometry.find("HEIGHT="), "HEIGHT=%d", &r.height);
    run(display, "xdotool key --window " + window + " ctrl+q");
    int code = -1;
    EXPECT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
    return r;
  }
};

TEST_F(InterfaceScaleEndToEnd, TextIsTwiceAsTallAtTwiceTheDisplaysResolutionAndByViewZoom) {
  const Seen plain = runEditor(x.display(), {});
  EXPECT_TRUE(waitForLog(log, "Interface at 100 % (display 100 %)", 1.0)) << testsupport::readFile(log);
  const int plainRows = menuTextRows(plain.picture, 40);
  ASSERT_GE(plainRows, 8);

  {
    XServer sharp("1280x1024x24", 192);
    ASSERT_FALSE(sharp.display().empty());
    fs::remove_all(dir.path() / "config");  // the first start on this display
    const Seen doubled = runEditor(sharp.display(), {});
    EXPECT_TRUE(waitForLog(log, "Interface at 200 % (display 200 %)", 1.0)) << testsupport::readFile(log);
    const int rows = menuTextRows(doubled.picture, 80);
    EXPECT_GE(rows, 2 * plainRows - 2);
    EXPECT_LE(rows, 2 * plainRows + 2);
    EXPECT_GE(greyLevels(doubled.picture, 80), 20);
  }

  // On the plain display, five steps of View > Zoom from 100 %: 200 %; kept for the next start.
  fs::remove_all(dir.path() / "config");
  const std::string keys = "key --delay 300 ctrl+equal ctrl+equal ctrl+equal ctrl+equal ctrl+equal";
  runEditor(x.display(), {keys});
  EXPECT_TRUE(waitForLog(log, "Interface at 200 %", 1.0)) << testsupport::readFile(log);
  const Seen again = runEditor(x.display(), {});
  EXPECT_TRUE(waitForLog(log, "Interface at 200 % (display 100 %)", 1.0)) << testsupport::readFile(log);
  const int rows = menuTextRows(again.picture, 80);
  EXPECT_GE(rows, 2 * plainRows - 2) << again.picture.width << " x " << again.picture.height;
  EXPECT_LE(rows, 2 * plainRows + 2);
}

TEST_F(InterfaceScaleEndToEnd, TheWindowsSizeAndPlaceAndThePanelsWidthAreThereAgainAtTheNextStart) {
  // Resized and moved while running (no window manager: the window takes them as they are); then
  // the panel's left edge, 105 units from the right, is dragged 80 pixels to the left in steps.
  const int panel = unitsX(105), edge = 900 - panel + 2, row = INSPECTOR_ROW;
  auto at = [&](int x) { return "mousemove --window %w " + std::to_string(x) + " " + std::to_string(row); };
  const Seen moved = runEditor(x.display(), {"search --onlyvisible --name 'Halcyra Particle Editor' windowsize 900 640 "
                                            "windowmove 70 50",
                                            at(edge), "mousedown 1", at(edge - 20), at(edge - 50), at(edge - 80), "mouseup 1",
                                            at(300)});
  EXPECT_EQ(moved.width, 900);
  EXPECT_EQ(moved.height, 640);
  EXPECT_EQ(panelWidth(moved.picture, row), panel + 80);
  const std::string kept = testsupport::readFile(dir.file("config/halcyra-editor/window"));
  EXPECT_NE(kept.find("width 900\nheight 640\n"), std::string::npos) << kept;

  const Seen again = runEditor(x.display(), {});
  EXPECT_EQ(again.width, 900);
  EXPECT_EQ(again.height, 640);
  EXPECT_EQ(again.x, 70);
  EXPECT_EQ(again.y, 50);
  EXPECT_EQ(panelWidth(again.picture, row), panel + 80);

  // A window too narrow for that panel beside the view's room: the panel gives way for this run,
  // and the width the user chose is what is kept.
  const Seen narrow = runEditor(x.display(), {"search --onlyvisible --name 'Halcyra Particle Editor' windowsize 400 640"});
  EXPECT_EQ(narrow.width, 400);
  EXPECT_EQ(panelWidth(narrow.picture, row), 200);
  const std::string keptNarrow = testsupport::readFile(dir.file("config/halcyra-editor/window"));
  auto panelLine = [](const std::string& text) {
    const size_t at = text.find("\npanel ");
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  EXPECT_FALSE(panelLine(kept).empty()) << kept;
  EXPECT_EQ(panelLine(keptNarrow), panelLine(kept)) << keptNarrow;
}

}  // namespace
}  // namespace editore2e
