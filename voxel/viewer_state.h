#pragma once
// The viewer's one state record, the map cell and sprite records, and the texture table.
#include <cstdint>
#include <functional>

#include "voxel/image/image.h"

namespace voxel {

struct MapCell {
  uint32_t colour;        // seen from near
  uint32_t coarseColour;  // colour of the top-left cell of the aligned 2 x 2 block, for far samples
  int32_t height;
};
static_assert(sizeof(MapCell) == 12);

// One cell of a smaller copy of the map: the average of 2 x 2 cells of the copy below it.
struct DetailCell {
  uint32_t colour;
  int32_t height;
};

// Smaller copies of the map kept for far samples: level k is (mapWidth >> k) cells a side.
constexpr int32_t DETAIL_LEVELS = 6;

struct Sprite {
  double spriteX, spriteY;  // map position
  double spriteZ;           // height of the sprite's centre
  const Image* spriteImage;
};

enum TextureIndex { TEX_GRASS, TEX_ROCK, TEX_SKY, TEX_LEAVES, TEX_TREE1, TEX_WATER, TEX_TREE2, TEX_TREE3, TEXTURE_COUNT };

struct TextureInfo {
  const char* fileName;
  int32_t width, height;
};
// In loading order.
constexpr TextureInfo TEXTURES[TEXTURE_COUNT] = {
    {"grass.bmp", 256, 256}, {"rock.bmp", 256, 256},  {"sky.bmp", 512, 256},   {"tree_leaves.bmp", 128, 128},
    {"tree1.bmp", 256, 256}, {"water.bmp", 256, 256}, {"tree2.bmp", 256, 256}, {"tree3.bmp", 256, 256},
};

// Uniform doubles in [0, 1).
using RandomFn = std::function<double()>;

// Zero-filled by its initialisers; SetViewerDefaults and the set-up give the start values.
struct ViewerState {
  int32_t mouseX = 0, mouseY = 0;
  int32_t mouseWheel = 0;
  int32_t mouseButtons = 0;  // bit 0 left, bit 1 right
  int32_t prevMouseX = 0, prevMouseY = 0;
  int32_t fovDegrees = 0;
  Image* renderImage = nullptr;
  Image* depthImage = nullptr;  // its pixels are the depth buffer: signed distances, 0 = sky
  Image* screenImage = nullptr;
  Image* minimapImage = nullptr;
  uint32_t renderWidth = 0, renderHeight = 0;
  int32_t halfRenderHeight = 0, halfRenderWidth = 0;
  uint32_t renderPixelCount = 0;
  int32_t colStep = 0;
  uint32_t screenWidth = 0, screenHeight = 0;
  double camX = 0, camY = 0, camZ = 0;
  double heading = 0;
  double climbSpeed = 0, climbAccel = 0;
  double walkSpeed = 0;
  double pitch = 0;
  int32_t horizonShift = 0;
  int32_t eyeHeight = 0;
  MapCell* cells = nullptr;
  Image* textures[TEXTURE_COUNT] = {};
  Sprite* sprites = nullptr;
  uint32_t spriteCount = 0;
  uint32_t mapWidth = 0, mapHeight = 0;
  double phaseStep = 0;
  double waterPhase = 0;
  double frameTime = 0;
  double lastFrameTime = 0;
  double fogDistance = 0;
  double angleStep = 0;
  int32_t fps = 0;
  int32_t invertMouse = 0;
  int32_t dofOn = 0;
  int32_t dofThreshold = 0;
  int32_t projDist = 0;
  int32_t spritesOn = 0;
  int32_t waterLevel = 0;

  // Book-keeping of this implementation.
  uint32_t spriteCapacity = 0;
  Image* spareImage = nullptr;  // the depth-of-field pass writes here, then swaps with renderImage
  double fpsSecond = 0;
  int32_t fpsCount = 0;
  // What the held keys and buttons have built up between whole steps (see voxel/controls.h).
  double waterLevelRest = 0, fovRest = 0;
  double tintsDue = 0, cratersDue = 0;

  // Pictures of any size: render pixels per unit of height at distance 1. It follows the width so
  // that the land keeps its shape at every aspect ratio (at 4:3 it equals halfRenderHeight).
  double heightScale = 0;
  // Level of detail: far samples read the smaller copies (1 = on, -1 = off); lodChosen once the
  // user has set it with its key, so that a new picture size no longer picks it.
  int32_t lodOn = -1;
  bool lodChosen = false;
  DetailCell* detail[DETAIL_LEVELS + 1] = {};  // [1] to [DETAIL_LEVELS]; [0] stays empty (the cells)
  int32_t detailLevels = 0;                     // how many are made (0 when memory was short)
  int32_t detailHighest = 0;  // no cell is higher (made with the levels, raised by edits): far land above it cannot show
  uint32_t* waterDetail[DETAIL_LEVELS + 1] = {};  // the water texture likewise, (256 >> level) texels a side
};

inline int32_t* DepthBuffer(ViewerState& vs) { return reinterpret_cast<int32_t*>(vs.depthImage->pixels); }
inline const int32_t* DepthBuffer(const ViewerState& vs) { return reinterpret_cast<const int32_t*>(vs.depthImage->pixels); }

inline MapCell& CellAt(ViewerState& vs, int64_t column, int64_t row) { return vs.cells[row * vs.mapWidth + column]; }

}  // namespace voxel
