// An example tool's texture replaced by a BMP as a common image program saves it (a 124-byte
// header, pixels at offset 138): the tool loads with it, and the texture holds the picture the
// right way round, with the magenta colour key see-through.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bmp_fixture.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "test_support.h"
#include "tools/tool_host.h"

namespace {

using namespace bmpfixture;

TEST(ExampleToolTexture, AV5BmpInPlaceOfTheEmittersTextureIsUploadedRight) {
  testsupport::GlTestContext gl(320, 240);
  testsupport::TempDir textures;
  for (const char* kept : {"vortex.tga", "resonator.tga"}) {
    std::filesystem::copy_file(std::string(RUN_EDITOR_DIR) + "/textures/" + kept, textures.file(kept));
  }
  // 16 x 8: a ring of the key colour round a gradient, bottom row first.
  const int32_t w = 16, h = 8;
  Colours picture;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      picture.push_back(edge ? 0xFF00FFu : uint32_t(x * 16) << 16 | uint32_t(y * 32) << 8 | 0x80);
    }
  Bmp bmp;
  bmp.headerSize = 124;
  bmp.width = w, bmp.height = h;
  bmp.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  bmp.pixels = rows(24, w, h, picture);
  const std::string file = build(bmp);
  ASSERT_EQ(138u, file.size() - bmp.pixels.size());
  testsupport::writeFile(textures.file("emitter.tga"), file);  // the name the tool asks for

  testsupport::LogCapture log;
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  TREE::SETSTRING(APP::config, "ToolFile", std::string(RUN_EDITOR_DIR) + "/tools/");
  TREE::SETSTRING(APP::config, "TextureFile", textures.path().string() + "/");
  LOADTOOLS();
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
  TOOL* emitter = nullptr;
  for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) {
    const auto* name = reinterpret_cast<const char*>(t->main(TOOL_MSG_GET, reinterpret_cast<intptr_t>("Name"), 0, 0));
    if (name != nullptr && std::string(name) == "Emitter") emitter = t;
  }
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(emitter->texture, 0u);

  int tw = 0, th = 0;
  const std::vector<uint8_t> texture = testsupport::GlTestContext::readTexture(emitter->texture, tw, th);
  EXPECT_EQ(w, tw);
  EXPECT_EQ(h, th);
  std::vector<uint8_t> expected;
  for (uint32_t c : picture) {
    if (c == 0xFF00FFu) {
      expected.insert(expected.end(), {1, 1, 1, 0});
    } else {
      expected.insert(expected.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    }
  }
  EXPECT_EQ(expected, texture);

  TOOLS::UNLOAD();
  TREE::CLEAR(APP::config);
}

}  // namespace
