// The command line, and where the picture goes in a window of any size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voxel/options.h"
#include "voxel/platform/screen_fit.h"

using namespace voxel;

namespace {

// Checks two separate things with tables of cases: how ParseOptions turns arguments into settings
// or an error text, and how the picture is sized and placed on the screen. For the picture,
// FitPicture works out the rectangle inside a window, and PictureToWindow and WindowToPicture
// convert pointer places through that rectangle. FitWindow comes earlier in a program's life and
// picks the size of a new window from the picture, the wished scale and the usable screen. Each
// row stands alone, and its failure message names the row.
TEST(Options, GnuStyleLongOptionsWithValuesAttachedOrapart) {
  const struct {
    std::vector<std::string> args;
    bool benchmark, headless, seedGiven;
    double seconds;
    int64_t frames;
    uint64_t seed;
    int32_t scale, threads;
  } cases[] = {
      {{}, false, false, false, 20, 0, 0, 1, 0},
      {{"--benchmark"}, true, false, false, 20, 0, 0, 1, 0},
      {{"--benchmark", "5", "--headless"}, true, true, false, 5, 0, 0, 1, 0},
      {{"--benchmark=2.5"}, true, false, false, 2.5, 0, 0, 1, 0},
      {{"--benchmark", "--seed", "42"}, true, false, true, 20, 0, 42, 1, 0},
      {{"--seed=7", "--scale", "2"}, false, false, true, 20, 0, 7, 2, 0},
      {{"--benchmark", "--frames=300", "--threads", "1"}, true, false, false, 20, 300, 0, 1, 1},
      {{"--scale=3", "--threads=4", "--seed", "0"}, false, false, true, 20, 0, 0, 3, 4},
  };
  for (const auto& c : cases) {
    const Options o = ParseOptions(c.args);
    const std::string line = c.args.empty() ? "(none)" : c.args[0] + " ...";
    EXPECT_EQ(o.error, "") << line;
    EXPECT_EQ(o.benchmark, c.benchmark) << line;
    EXPECT_EQ(o.headless, c.headless) << line;
    EXPECT_EQ(o.seedGiven, c.seedGiven) << line;
    EXPECT_EQ(o.benchmarkSeconds, c.seconds) << line;
    EXPECT_EQ(o.benchmarkFrames, c.frames) << line;
    EXPECT_EQ(o.seed, c.seed) << line;
    EXPECT_EQ(o.scale, c.scale) << line;
    EXPECT_EQ(o.threads, c.threads) << line;
  }
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  EXPECT_TRUE(ParseOptions({"-h"}).help);
  EXPECT_TRUE(ParseOptions({"--version"}).version);
}

TEST(Options, MistakesAreNamed) {
  // The rows pin down when a word counts as a value. "--seed" takes the next word even if it
  // starts with a dash, as in "-3". "--benchmark" may stand without a value, so it takes the next
  // word only if that is a number: "0" is taken and refused as a time, while "soon" is left over
  // as an unexpected argument.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"world"}, "unexpected argument 'world'"},
      {{"--seed"}, "option '--seed' needs a value"},
      {{"--seed", "-3"}, "invalid seed '-3'"},
      {{"--seed", "12x"}, "invalid seed '12x'"},
      {{"--scale", "0"}, "invalid scale '0'"},
      {{"--scale", "17"}, "invalid scale '17'"},
      {{"--threads", "0"}, "invalid thread count '0'"},
      {{"--benchmark=0"}, "invalid benchmark time '0'"},
      {{"--benchmark=soon"}, "invalid benchmark time 'soon'"},
      {{"--benchmark", "soon"}, "unexpected argument 'soon'"},
      {{"--benchmark", "0"}, "invalid benchmark time '0' (seconds, above 0 and up to 86400)"},
      {{"--benchmark", "90000"}, "invalid benchmark time '90000'"},
      {{"--benchmark", "--frames", "0"}, "invalid frame count '0' (1 to 100000000)"},
      {{"--headless"}, "--headless needs --benchmark"},
      {{"--frames", "10"}, "--frames needs --benchmark"},
      {{"--help=yes"}, "option '--help' takes no value"},
  };
  for (const auto& c : cases) {
    const std::string error = ParseOptions(c.args).error;
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix; the message may go on, for instance with the allowed range.
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.args[0] << ": " << error;
  }
}

TEST(Options, HelpListsEveryOptionAndTheKeys) {
  const std::string usage = UsageText();
  // The list is kept by hand: a new option or key is checked only once its text is added here. The
  // words may stand anywhere in the usage text.
  for (const char* word : {"--benchmark [SECONDS]", "--headless", "--seed N", "--scale N", "--threads N", "--frames N",
                           "--help", "--version", "F11", "F12", "Esc", "W / S", "A / D", "Left / Right", ", / .", "coarser"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

TEST(PictureFit, FillsTheWindowWithTheAspectKept) {
  // The smaller of the two ratios sets the size, and the rest is split into equal bars. For 1920 x
  // 1080 the ratios are 3 and 2.25, so the picture is 1440 wide with (1920 - 1440) / 2 = 240 on
  // each side. wholeMultiple is true only for 1, 2, 3 and so on times the picture; half size does
  // not count.
  const struct {
    int32_t windowWidth, windowHeight;
    PictureFit fit;
  } cases[] = {
      {640, 480, {0, 0, 640, 480, true}},
      {1280, 960, {0, 0, 1280, 960, true}},
      {1920, 1440, {0, 0, 1920, 1440, true}},
      {1920, 1080, {240, 0, 1440, 1080, false}},   // bars left and right
      {1280, 1024, {0, 32, 1280, 960, true}},      // twice, bars above and below
      {800, 600, {0, 0, 800, 600, false}},         // 1.25 times: smooth
      {1000, 480, {180, 0, 640, 480, true}},
      {320, 240, {0, 0, 320, 240, false}},         // smaller than the picture
      {641, 481, {0, 0, 641, 481, false}},
  };
  for (const auto& c : cases) {
    const PictureFit f = FitPicture(640, 480, c.windowWidth, c.windowHeight);
    const std::string at = std::to_string(c.windowWidth) + " x " + std::to_string(c.windowHeight);
    EXPECT_EQ(f.x, c.fit.x) << at;
    EXPECT_EQ(f.y, c.fit.y) << at;
    EXPECT_EQ(f.width, c.fit.width) << at;
    EXPECT_EQ(f.height, c.fit.height) << at;
    EXPECT_EQ(f.wholeMultiple, c.fit.wholeMultiple) << at;
  }
}

TEST(PictureFit, PointerPlacesGoBothWaysBetweenWindowAndPicture) {
  // No window here is smaller than the picture. In a smaller one several picture pixels share one
  // window pixel, so the way back could not give each of them again.
  const struct {
    int32_t windowWidth, windowHeight;
  } windows[] = {{640, 480}, {1280, 960}, {1920, 1080}, {800, 600}, {1280, 1024}};
  for (const auto& w : windows) {
    const PictureFit fit = FitPicture(640, 480, w.windowWidth, w.windowHeight);
    for (int32_t px : {0, 1, 159, 160, 320, 479, 639})
      for (int32_t py : {0, 1, 120, 240, 359, 479}) {
        int32_t wx, wy, bx, by;
        PictureToWindow(fit, 640, 480, px, py, &wx, &wy);
        WindowToPicture(fit, 640, 480, wx, wy, &bx, &by);
        ASSERT_EQ(bx, px) << w.windowWidth << "x" << w.windowHeight << " at " << px << "," << py;
        ASSERT_EQ(by, py) << w.windowWidth << "x" << w.windowHeight << " at " << px << "," << py;
      }
  }
  const PictureFit wide = FitPicture(640, 480, 1920, 1080);
  int32_t px, py;
  // The picture is scaled by 2.25 and starts at x = 240, so 10 lies in the left bar and is held at
  // 0, while 1079 / 2.25 = 479.6 is row 479.
  WindowToPicture(wide, 640, 480, 10, 1079, &px, &py);
  EXPECT_EQ(px, 0) << "the left bar reads as the picture's left edge";
  EXPECT_EQ(py, 479);
  WindowToPicture(wide, 640, 480, 1919, 0, &px, &py);
  EXPECT_EQ(px, 639);
  // 720 / 2.25 = 320 and 540 / 2.25 = 240, the picture's centre.
  WindowToPicture(wide, 640, 480, 240 + 720, 540, &px, &py);
  EXPECT_EQ(px, 320);
  EXPECT_EQ(py, 240);
}

TEST(PictureFit, ANewWindowNeverOpensLargerThanTheUsableScreen) {
  // The scale is a wish that shrinks until the window fits. If even the plain picture is too
  // large, a half or a third of it is used, provided that fills enough of the screen: 960 of 1280
  // is enough, 1280 of 1920 is not. Then the window takes the largest size with the same shape, as
  // in 3840 * 1050 / 2160 = 1867.
  const struct {
    int32_t pw, ph, scale, uw, uh;
    WindowSize want;
  } cases[] = {
      {640, 480, 1, 1920, 1080, {640, 480}},
      {640, 480, 2, 1920, 1080, {1280, 960}},
      {640, 480, 16, 1920, 1080, {1280, 960}},     // the largest whole multiple that fits
      {640, 480, 16, 1920, 1440, {1920, 1440}},    // exactly the area
      {3840, 2160, 1, 1920, 1080, {1920, 1080}},   // half
      {3840, 2160, 1, 1600, 900, {1280, 720}},     // a third: most of the area
      {3840, 2160, 1, 1920, 1050, {1867, 1050}},   // a third would leave too much: as large as fits
      {1920, 1080, 1, 1280, 1024, {960, 540}},     // half: three quarters of the width
      {3840, 2160, 1, 0, 0, {3840, 2160}},         // no screen known: as asked
      {320, 240, 4, 1024, 768, {960, 720}},
      {640, 480, 1, 300, 200, {267, 200}},         // a tiny screen: still inside it
  };
  for (const auto& c : cases) {
    const WindowSize got = FitWindow(c.pw, c.ph, c.scale, c.uw, c.uh);
    const std::string at = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " x" + std::to_string(c.scale) + " in " +
                           std::to_string(c.uw) + "x" + std::to_string(c.uh);
    EXPECT_EQ(got.width, c.want.width) << at;
    EXPECT_EQ(got.height, c.want.height) << at;
    // A width of 0 stands for an unknown screen, which sets no limit to check against.
    if (c.uw > 0) {
      EXPECT_LE(got.width, c.uw) << at;
      EXPECT_LE(got.height, c.uh) << at;
    }
  }
}

}  // namespace
