#pragma once
// The frame renderer of the level view: fits the game area into the view, draws the particles with
// fading trails into an off-screen scene picture, blurs it into a glow, composes both into the
// window, lets the tools draw their overlays and hands the tools' channel volumes to the music.
//
// Who sets what:
// - RENDER::currentLevel belongs to the level panel: it points at the subtree of the level that is
//   shown (inside APP::document), or is null while no level is current. Nothing is drawn while it
//   is null. Clear it before the document's content is replaced.
// - RENDER::blurProgram and RENDER::trailProgram are filled by the main window at start-up with
//   SHADER::COMPILE (ShaderFile + "Blur" and + "Schweif").
// - RENDER::blurSceneProgram may be filled the same way (+ "BlurScene"): the scene drawn over the
//   tools' glow and the vertical blur in one pass instead of two, for the same picture. Without it
//   the frame takes the two passes, which cost the software driver less (it reads the scene and the
//   glow once per pixel instead of at each of nine taps), so the editor leaves it empty.
// - RENDER::musicPlayer is the player the main window made with MUSIC::CREATE; null skips the
//   music step.
// - The main window calls RENDER::RELEASE at close while the GL context is still current: it
//   deletes the buffers and the programs.
#include <cstdint>

#include "foundation/tree.h"
#include "music/music_player.h"
#include "render/fbo.h"
#include "render/shader.h"

namespace RENDER {

extern TREE::HEADER* currentLevel;
extern SHADERPROGRAM blurProgram;
extern SHADERPROGRAM trailProgram;
extern SHADERPROGRAM blurSceneProgram;
extern MUSIC::PLAYER* musicPlayer;

// Where the glow is blurred: by the blur programs, or on the processor (render/processor_blur.h),
// which under a software rasterizer costs a fraction of the programs. AUTOMATIC takes the processor
// when the GL renderer is a software rasterizer (SOFTWARERENDERER) and the programs elsewhere.
enum class BLURWAY { AUTOMATIC, PROGRAMS, PROCESSOR };
extern BLURWAY blurWay;

// True for the names software rasterizers give as GL_RENDERER.
bool SOFTWARERENDERER(const char* rendererName);

// Told the name of each pass of FRAME as it ends: "trail", "particles", "glow", "blur", "compose",
// "tools". Null in the program; benchmarks finish the drawing there to see what each pass costs.
extern void (*passEnded)(const char* pass);

// The game area inside the view, in the order the view record stores it: pixels from the view's
// left edge, height, width, pixels from the view's bottom edge.
struct VIEWRECT {
  int32_t x;
  int32_t height;
  int32_t width;
  int32_t y;
};

// Fits a game of W x H units into the client rectangle (which starts at 0, 0) with its aspect
// ratio kept and centred, and makes the buffers again when the game needs another power-of-two
// side. A game size of 0 or less gives an empty rectangle and makes no buffers.
VIEWRECT FIT(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t W, int32_t H);

// A view zoomed in or out instead of fitted: window pixels per game unit, and the point of the game
// (game units, y upwards) shown at the centre of the view.
struct ZOOM {
  double scale;
  double centreX;
  double centreY;
};

// The game area of a W x H game in a client rectangle of right x bottom pixels at this zoom, in
// the view record's order; it may reach past the view on any side. Makes the buffers as FIT does.
VIEWRECT ZOOMED(int32_t right, int32_t bottom, int32_t W, int32_t H, const ZOOM& zoom);

// Draws one frame into the client rectangle of the view (left, top, right, bottom; left and top
// are 0). originX and originY place that rectangle in the window's framebuffer: pixels from the
// window's left and bottom edges. The caller presents the picture. With a zoom the game area is
// placed by ZOOMED and clipped to the view; without one it is fitted.
void FRAME(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t originX = 0, int32_t originY = 0,
           const ZOOM* zoom = nullptr);

// The picture as it stands drawn again (the view's content composed and the tools' instances
// drawn over it, nothing run), e.g. at another zoom after a frame was read back.
void REDRAW(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t originX = 0, int32_t originY = 0,
            const ZOOM* zoom = nullptr);

// Draws one frame as FRAME does (always fitted) over a picture of width x height pixels, composed into the
// off-screen framebuffer target (made by the caller) instead of the window, with black margins where
// the game's aspect leaves them. The window is the drawing target again afterwards.
void FRAMETO(uint32_t target, int32_t width, int32_t height);

// One frame of the level as FRAME runs it, without the pictures nobody will see: the particles
// moved and aged, and the tools sent the frame's messages (10, then 2, 7, 8 and 9) with everything
// they draw cut away. With trails, the scene picture is kept as FRAME keeps it (the faded trails and
// the particles' lines), so that a later frame shows the trails the level would have had; the glow
// and the window are not drawn. The simulation clock must already stand at the frame's time (a level
// run ahead to a moment). Nothing when no level is current.
void SIMULATE(bool trails = false);

// Empties the scene and glow pictures: the trails start again (a restarted level).
void CLEARTRAILS();

// Deletes the buffers and the programs; the next frame makes new buffers.
void RELEASE();

// The smallest power of two that is at least W and at least H (1 for sizes below 1).
int64_t BUFFERSIDE(int32_t W, int32_t H);

// The side the buffers were last made with (0 while there are none), and the buffers themselves.
int32_t CURRENTSIDE();
const FBO& SCENEBUFFER();  // holds the current frame's scene after FRAME
const FBO& BLURBUFFER();

}  // namespace RENDER
