// dunmark: walks through a generated island at eye height until Esc is pressed; or, with
// --benchmark, walks a fixed path as fast as it can draw and reports how fast that was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "voxel/benchmark.h"
#include "voxel/controls.h"
#include "voxel/image/font8x8.h"
#include "voxel/frame/frame.h"
#include "voxel/frame/overlay.h"
#include "voxel/world/detail_levels.h"
#include "voxel/options.h"
#include "voxel/platform/platform.h"
#include "voxel/world/random.h"
#include "voxel/image/screenshot.h"
#include "voxel/world/terrain_gen.h"
#include "voxel/viewer_setup.h"
#include "voxel/frame/workers.h"

using namespace voxel;

namespace {

const char* const TITLE = "Dunmark ( ESC to Quit )";
const char* const VERSION = "dunmark " HALCYRA_VERSION;
constexpr double NOTICE_SECONDS = 2.0;
constexpr uint32_t NOTICE_COLOUR = 0xFFFFFF00u;

// Says why the viewer cannot run, in the window and on stderr, and leaves the message up until
// the user presses Esc or closes the window (at most ten seconds). Without a window (headless,
// or no display to open one on) stderr says it alone.
void reportFailure(const std::string& message, bool windowOpen) {
  std::fprintf(stderr, "dunmark: %s\n", message.c_str());
  if (!windowOpen) return;
  platform::PrintLine(message);
  platform::PrintLine("Press ESC to quit.");
  platform::ShowFailure(message);
  const double until = platform::Timer() + 10.0;
  while (platform::Timer() < until) {
    platform::PumpEvents();
    if (platform::KeyHeld(SCAN::ESCAPE) || platform::CloseRequested()) break;
    platform::Sleep(20);
  }
}

// The picture size that follows the window's own, held within the sizes the viewer draws.
void nativePictureSize(int32_t* width, int32_t* height) {
  platform::WindowPixelSize(width, height);
  *width = std::clamp(*width, MIN_PICTURE_WIDTH, MAX_PICTURE_WIDTH);
  *height = std::clamp(*height, MIN_PICTURE_HEIGHT, MAX_PICTURE_HEIGHT);
}

// With --resolution native, a window of a new size gets a picture of that size before the frame.
void followWindowSize(ViewerState& vs, const Options& options) {
  if (!options.nativeResolution) return;
  int32_t width = 0, height = 0;
  nativePictureSize(&width, &height);
  if (uint32_t(width) == vs.screenWidth && uint32_t(height) == vs.screenHeight) return;
  if (!platform::SetPictureSize(width, height)) return;
  if (!ResizeViewerPicture(vs, width, height)) platform::SetPictureSize(int32_t(vs.screenWidth), int32_t(vs.screenHeight));
}

// Opens the window (unless headless), makes the images and the world and places the camera.
bool SetupViewer(ViewerState& vs, const Options& options, uint64_t seed, double* generationSeconds, bool* windowOpen,
                 std::string* failure) {
  vs = ViewerState{};
  int32_t width = options.pictureWidth > 0 ? options.pictureWidth : SCREEN_WIDTH;
  int32_t height = options.pictureHeight > 0 ? options.pictureHeight : SCREEN_HEIGHT;
  if (!options.headless) {
    if (!platform::OpenWindow(width, height, options.scale, "Dunmark", failure)) return false;
    *windowOpen = true;
    if (options.nativeResolution) {
      nativePictureSize(&width, &height);
      platform::SetPictureSize(width, height);
    }
  }
  // The work pictures take their size once the world is made: the world's scratch heights are
  // given back by then, so that a large picture does not add to the peak of memory at start.
  SetViewerDefaults(vs, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (!CreateViewerImages(vs)) {
    *failure = "Not enough memory for the pictures.";
    return false;
  }
  // The working folder's bitmaps come first. Each that cannot be read is named; the viewer runs
  // on with the mask colour in its place.
  for (const std::string& problem : LoadViewerTextures(vs, "", platform::ProgramFolder())) {
    std::fprintf(stderr, "dunmark: %s\n", problem.c_str());
    platform::PrintLine(problem);
  }

  platform::PrintLine("Generating map...");
  const double started = platform::Timer();
  if (!GenerateWorld(vs, WorldRandom(seed), platform::PrintLine, failure)) return false;
  // The map's smaller copies for far samples, made once the heights' scratch memory is given back.
  // Without memory for them the viewer draws as at 640 x 480.
  BuildDetailLevels(vs);
  *generationSeconds = platform::Timer() - started;
  if (!ResizeViewerPicture(vs, width, height)) {
    *failure = "Not enough memory for the pictures.";
    return false;
  }
  platform::PrintLine("Done");

  PlaceCamera(vs);
  platform::SetTitle(TITLE);
  StartFrameClock(vs, platform::Timer());
  if (options.benchmark) return true;  // the walk is scripted: the pointer stays the user's
  platform::SetMouse(vs.halfRenderWidth, vs.halfRenderHeight, false, true, true);
  vs.prevMouseX = vs.halfRenderWidth;
  vs.prevMouseY = vs.halfRenderHeight;
  return true;
}

FrameInput readInput() {
  FrameInput input;
  input.typed = platform::KeyTyped();
  platform::MouseReading mouse = platform::ReadMouse();
  input.pointerReset = mouse.settling;
  input.mouseX = mouse.x;
  input.mouseY = mouse.y;
  input.mouseWheel = mouse.wheel;
  input.mouseButtons = mouse.buttons;
  for (int code = 0; code < int(input.keys.size()); ++code) input.keys[code] = platform::KeyHeld(code);
  return input;
}

// F12's picture goes to a file; its name (or why it failed) shows for two seconds.
struct Notice {
  std::string text;
  double until = 0;
};

void saveScreenshot(const ViewerState& vs, Notice& notice) {
  std::string failure;
  const std::string path = SaveScreenshot(*vs.screenImage, std::time(nullptr), "", ProcessEnvironment(), &failure);
  if (!path.empty()) {
    std::printf("Saved %s\n", path.c_str());
    notice.text = "Saved " + path;
    platform::PictureSaved(path);
  } else {
    std::fprintf(stderr, "dunmark: the screenshot could not be saved: %s\n", failure.c_str());
    notice.text = "Screenshot not saved: " + failure;
  }
  std::fflush(stdout);
  notice.until = platform::Timer() + NOTICE_SECONDS;
}

void runFrames(ViewerState& vs, const Options& options, const RandomFn& random) {
  bool fullscreenKey = false, screenshotKey = false;
  Notice notice;
  for (;;) {
    platform::PumpEvents();
    followWindowSize(vs, options);
    const FrameInput input = readInput();
    const PointerPlace pointer = ApplyControls(vs, input, random);
    platform::SetMouse(pointer.x, pointer.y, false, true);
    RenderFrame(vs);
    DrawOverlay(vs);
    // Function keys act once per press, on the frame the key goes down.
    if (input.held(SCAN::F11) && !fullscreenKey) platform::ToggleFullscreen();
    if (input.held(SCAN::F12) && !screenshotKey) saveScreenshot(vs, notice);
    fullscreenKey = input.held(SCAN::F11);
    screenshotKey = input.held(SCAN::F12);
    if (platform::Timer() < notice.until) DrawNotice(vs, notice.text, NOTICE_COLOUR);
    platform::BlitToWindow(*vs.screenImage);
    platform::Sleep(2);
    EndFrameClock(vs, platform::Timer(), WaterClock::PER_SECOND);
    if (input.held(SCAN::ESCAPE) || platform::CloseRequested()) break;
  }
}

// Walks the fixed path as fast as frames can be drawn, for the time or number of frames asked.
BenchmarkReport runBenchmark(ViewerState& vs, const Options& options) {
  BenchmarkReport report;
  BenchmarkWalker walker = PlanBenchmarkWalk(vs);
  vs.waterPhase = vs.phaseStep;  // the water moves with the frames, not with the clock
  const double started = platform::Timer();
  const bool byFrames = options.benchmarkFrames > 0;
  for (int64_t frame = 0;; ++frame) {
    if (byFrames ? frame >= options.benchmarkFrames : platform::Timer() - started >= options.benchmarkSeconds) break;
    const double frameStart = platform::Timer();
    platform::PumpEvents();
    followWindowSize(vs, options);
    StepBenchmarkWalk(vs, walker);
    FramePassTimes times;
    RenderFrame(vs, &times);
    DrawOverlay(vs);
    platform::BlitToWindow(*vs.screenImage);
    EndFrameClock(vs, platform::Timer());
    report.frameSeconds.push_back(platform::Timer() - frameStart);
    for (int k = 0; k < 4; ++k) report.passSeconds[k] += times.seconds[k];
    report.checksum = PictureChecksum(*vs.renderImage, report.checksum);  // outside the frame's time
    if (platform::KeyHeld(SCAN::ESCAPE) || platform::CloseRequested()) break;
  }
  report.walkSeconds = platform::Timer() - started;
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "dunmark: %s\nTry 'dunmark --help' for more information.\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VERSION);
    return 0;
  }
  SetThreadCount(options.threads);

  // The interactive viewer makes a new world each start unless a seed is named; the benchmark
  // always walks the same one.
  uint64_t seed = options.seed;
  if (!options.seedGiven) {
    const double now = platform::Timer();
    std::memcpy(&seed, &now, sizeof seed);
    if (options.benchmark) seed = BENCHMARK_SEED;
  }
  SeededRandom generator(seed ^ 0x5DEECE66Dull);  // for the mouse edits
  const RandomFn random = [&generator] { return generator(); };

  ViewerState vs;
  std::string failure;
  double generationSeconds = 0;
  bool windowOpen = false;
  if (!SetupViewer(vs, options, seed, &generationSeconds, &windowOpen, &failure)) {
    reportFailure(failure.empty() ? "The viewer could not start." : failure, windowOpen);
    ShutdownViewer(vs);
    platform::CloseWindow();
    return 1;
  }
  if (options.benchmark) {
    BenchmarkReport report = runBenchmark(vs, options);
    report.seed = seed;
    report.threads = ThreadCount();
    report.headless = options.headless;
    report.generationSeconds = generationSeconds;
    report.pictureWidth = int32_t(vs.screenWidth);
    report.pictureHeight = int32_t(vs.screenHeight);
    report.renderWidth = int32_t(vs.renderWidth);
    report.renderHeight = int32_t(vs.renderHeight);
    report.detailOn = vs.lodOn == 1 && vs.detailLevels > 0;
    // Outside the timed frames: the same walk from its start, with and without level of detail.
    report.shimmerFrames = SHIMMER_FRAMES;
    report.shimmerWith = MeasureShimmer(vs, SHIMMER_FRAMES, true);
    report.shimmerWithout = MeasureShimmer(vs, SHIMMER_FRAMES, false);
    ShutdownViewer(vs);
    platform::CloseWindow();
    std::fputs(FormatBenchmarkReport(report).c_str(), stdout);
    return 0;
  }
  runFrames(vs, options, random);

  platform::SetMouse(int32_t(vs.screenWidth / 2), int32_t(vs.screenHeight / 2), true, false, true);
  ShutdownViewer(vs);
  platform::CloseWindow();
  return 0;
}
