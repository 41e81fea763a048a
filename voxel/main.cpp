// dunmark: walks through a generated island at eye height until Esc is pressed.
#include <cstdio>
#include <string>

#include "voxel/controls.h"
#include "voxel/frame.h"
#include "voxel/platform_sdl.h"
#include "voxel/random.h"
#include "voxel/terrain_gen.h"
#include "voxel/viewer_setup.h"

using namespace voxel;

namespace {

const char* const TITLE = "Dunmark ( ESC to Quit )";

// Says why the viewer cannot run, in the window and on stderr, and leaves the message up until
// the user presses Esc or closes the window (at most ten seconds).
void reportFailure(const std::string& message) {
  std::fprintf(stderr, "dunmark: %s\n", message.c_str());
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

bool SetupViewer(ViewerState& vs, const RandomFn& random, std::string* failure) {
  vs = ViewerState{};
  if (!platform::OpenWindow(SCREEN_WIDTH, SCREEN_HEIGHT, "Dunmark", failure)) return false;
  SetViewerDefaults(vs, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (!CreateViewerImages(vs)) {
    *failure = "Not enough memory for the pictures.";
    return false;
  }
  LoadViewerTextures(vs, "");

  platform::PrintLine("Generating map...");
  if (!GenerateWorld(vs, random, platform::PrintLine, failure)) return false;
  platform::PrintLine("Done");

  PlaceCamera(vs);
  platform::SetTitle(TITLE);
  StartFrameClock(vs, platform::Timer());
  platform::SetMouse(vs.halfRenderWidth, vs.halfRenderHeight, false, true, true);
  vs.prevMouseX = vs.halfRenderWidth;
  vs.prevMouseY = vs.halfRenderHeight;
  return true;
}

FrameInput readInput() {
  FrameInput input;
  input.typed = platform::KeyTyped();
  platform::MouseReading mouse = platform::ReadMouse();
  input.mouseX = mouse.x;
  input.mouseY = mouse.y;
  input.mouseWheel = mouse.wheel;
  input.mouseButtons = mouse.buttons;
  for (int code = 0; code < int(input.keys.size()); ++code) input.keys[code] = platform::KeyHeld(code);
  return input;
}

void runFrames(ViewerState& vs, const RandomFn& random) {
  for (;;) {
    platform::PumpEvents();
    const FrameInput input = readInput();
    const PointerPlace pointer = ApplyControls(vs, input, random);
    platform::SetMouse(pointer.x, pointer.y, false, true);
    RenderFrame(vs);
    DrawOverlay(vs);
    platform::BlitToWindow(*vs.screenImage);
    platform::Sleep(2);
    EndFrameClock(vs, platform::Timer());
    if (input.held(SCAN::ESCAPE) || platform::CloseRequested()) break;
  }
}

}  // namespace

int main() {
  SeededRandom generator = SeededRandom::FromTimer(platform::Timer());
  const RandomFn random = [&generator] { return generator(); };

  ViewerState vs;
  std::string failure;
  if (!SetupViewer(vs, random, &failure)) {
    reportFailure(failure.empty() ? "The viewer could not start." : failure);
    ShutdownViewer(vs);
    platform::CloseWindow();
    return 1;
  }
  platform::SetTitle(TITLE);
  runFrames(vs, random);

  platform::SetMouse(int32_t(vs.screenWidth / 2), int32_t(vs.screenHeight / 2), true, false, true);
  ShutdownViewer(vs);
  platform::CloseWindow();
  return 0;
}
