#pragma once
// A viewer state with its work images, solid-colour textures and a flat square map, for tests
// that need no window and no generated world.
#include <cstdlib>
#include <deque>

#include "voxel/viewer_setup.h"
#include "voxel/viewer_state.h"

namespace voxeltest {

constexpr uint32_t LAND = 0xFF30A040u;        // colour of every cell
constexpr uint32_t LAND_COARSE = 0xFF208030u;  // coarse colour of every cell
constexpr uint32_t WATER = 0xFF1040C0u;        // every water texel
constexpr uint32_t TREE = 0xFF2050F0u;         // every texel of the tree textures

struct FlatWorld {
  voxel::ViewerState vs;

  explicit FlatWorld(uint32_t side, int32_t height = 100) {
    voxel::SetViewerDefaults(vs);
    voxel::CreateViewerImages(vs);
    vs.mapWidth = vs.mapHeight = side;
    vs.cells = static_cast<voxel::MapCell*>(std::calloc(size_t(side) * side, sizeof(voxel::MapCell)));
    for (size_t i = 0; i < size_t(side) * side; ++i) vs.cells[i] = {LAND, LAND_COARSE, height};
    // Sky texel (u, v) = 0xFF000000 | v << 8 | (u & 255) | (u >> 8) << 16: every texel tells where it came from.
    voxel::Image& sky = *vs.textures[voxel::TEX_SKY];
    for (int v = 0; v < sky.height; ++v)
      for (int u = 0; u < sky.width; ++u) voxel::PixelAt(sky, u, v) = SkyTexel(u, v);
    voxel::FillImage(*vs.textures[voxel::TEX_WATER], WATER);
    for (int t : {voxel::TEX_TREE1, voxel::TEX_TREE2, voxel::TEX_TREE3, voxel::TEX_LEAVES}) voxel::FillImage(*vs.textures[t], TREE);
    vs.camX = side / 2.0;
    vs.camY = side / 2.0;
    vs.camZ = height + vs.eyeHeight;
  }
  ~FlatWorld() { voxel::ShutdownViewer(vs); }
  FlatWorld(const FlatWorld&) = delete;
  FlatWorld& operator=(const FlatWorld&) = delete;

  static uint32_t SkyTexel(int u, int v) { return 0xFF000000u | (uint32_t(u >> 8) << 16) | (uint32_t(v) << 8) | uint32_t(u & 255); }

  voxel::MapCell& cell(int64_t x, int64_t y) { return voxel::CellAt(vs, x, y); }
  uint32_t pixel(int x, int y) const { return voxel::PixelAt(*vs.renderImage, x, y); }
  int32_t depth(int x, int y) const { return voxel::DepthBuffer(vs)[y * int(vs.renderWidth) + x]; }
};

// A generator that gives the listed numbers in turn, then repeats the last.
struct ScriptedRandom {
  std::deque<double> values;
  double last = 0;
  int calls = 0;
  double operator()() {
    ++calls;
    if (!values.empty()) {
      last = values.front();
      values.pop_front();
    }
    return last;
  }
};

}  // namespace voxeltest
