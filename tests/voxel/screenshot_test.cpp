// Screenshot names, the pictures folder, the PNG written and read back, and the fallback when the
// working folder cannot take the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "test_support.h"
#include "voxel/image/screenshot.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace voxel;
namespace fs = std::filesystem;

namespace {

// Checks how a screenshot gets its name, its folder and its file. The environment is passed in as
// a function, so each case can state its variables and the real ones play no part. A made-up
// picture goes through the PNG writer and is read back with stb_image, so the writer is not judged
// by its own code. The last test joins the steps: a time gives the name, the working folder is
// tried first, and the pictures folder takes the file when that fails. Real files go into
// temporary folders.
EnvironmentFn fakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const std::string& name) {
    auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
  };
}

// The image points into the vector beside it, so the two must live together: the image of a copied
// TestPicture would still point into the first one's pixels.
struct TestPicture {
  std::vector<uint32_t> pixels;
  Image image;
  TestPicture(int32_t w, int32_t h) : pixels(size_t(w) * h) {
    // The shift binds before the or, so the top 24 bits of the 32-bit product become the colour
    // under a full alpha. Pixel 1 gives 0x9E3779B1 >> 8, hence 0xFF9E3779. Neighbours differ
    // widely, which lets shifted or swapped pixels show up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    image = Image{w, h, w * 4, pixels.data()};
  }
};

// The PNG read back with a reader of its own: its size, and every pixel as the picture's RGB.
void expectPngHolds(const std::string& path, const Image& image) {
  int w = 0, h = 0, channels = 0;
  // Asking for 3 channels makes the reader return packed RGB whatever the file holds, so pixel i
  // starts at byte 3 * i.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  // ASSERT leaves this helper but not the test that called it; the null data is not touched.
  ASSERT_NE(data, nullptr) << path << ": " << stbi_failure_reason();
  EXPECT_EQ(w, image.width);
  EXPECT_EQ(h, image.height);
  // Mismatches are counted and judged once, so a wholly wrong picture gives one failure, not
  // 307200 for 640 x 480.
  size_t wrong = 0;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint32_t rgb = uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
    wrong += rgb != (image.pixels[i] & 0xFFFFFFu);
  }
  EXPECT_EQ(wrong, 0u);
  stbi_image_free(data);
}

TEST(Screenshot, NamedAfterTheLocalTime) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 0 must come out as 01 and month 11
  // below as 12. The single digits here check the padding with zeros.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  EXPECT_EQ(ScreenshotName(t), "dunmark-20260105-090703.png");
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(ScreenshotName(t), "dunmark-20261231-235959.png");
}

TEST(Screenshot, PicturesFolderFromTheEnvironmentTheUserDirsFileOrHome) {
  testsupport::TempDir dir;
  const std::string config = dir.path().string() + "/config";
  fs::create_directories(config);
  // The wanted key comes after a comment and another folder's key, so the search has to pass over
  // both. $HOME becomes the HOME of the case: /home/ann/Bilder.
  std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const std::string absolute = dir.path().string() + "/absolute";
  fs::create_directories(absolute);
  std::ofstream(absolute + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pictures\"\n";
  // The cases fix the order of the sources: XDG_PICTURES_DIR itself, then the user-dirs.dirs in an
  // absolute XDG_CONFIG_HOME, then Pictures under HOME, then under USERPROFILE. With none of them
  // the answer is empty.
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
    std::string folder;
  } cases[] = {
      {"from the environment", {{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "/data/pics"}}, "/data/pics"},
      {"environment with $HOME", {{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "$HOME/Fotos"}}, "/home/ann/Fotos"},
      {"from user-dirs.dirs", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config}}, "/home/ann/Bilder"},
      {"absolute in user-dirs.dirs", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", absolute}}, "/srv/pictures"},
      {"no file: home's Pictures", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", dir.path().string() + "/none"}}, "/home/ann/Pictures"},
      {"relative config is ignored", {{"HOME", "/nowhere"}, {"XDG_CONFIG_HOME", "config"}}, "/nowhere/Pictures"},
      {"Windows: the profile's Pictures", {{"USERPROFILE", "C:\\Users\\ann"}}, "C:\\Users\\ann/Pictures"},
      {"home before the profile", {{"HOME", "/home/ann"}, {"USERPROFILE", "C:\\Users\\ann"}, {"XDG_CONFIG_HOME", dir.path().string() + "/none"}}, "/home/ann/Pictures"},
      {"nothing known", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PicturesFolder(fakeEnvironment(c.env)), c.folder) << c.what;
}

TEST(Screenshot, PngReadsBackAtItsSizeWithEveryPixel) {
  testsupport::TempDir dir;
  TestPicture picture(640, 480);
  const std::string path = dir.file("shot.png");
  std::string failure;
  ASSERT_TRUE(WritePng(path, picture.image, &failure)) << failure;
  expectPngHolds(path, picture.image);
  // The folder "missing" does not exist, so the write has to fail, and the reason has to name the
  // path.
  EXPECT_FALSE(WritePng(dir.file("missing/shot.png"), picture.image, &failure));
  EXPECT_NE(failure.find("missing/shot.png"), std::string::npos) << failure;
}

TEST(Screenshot, SavedInTheWorkingFolderThenInThePicturesFolderWhenThatFails) {
  testsupport::TempDir dir;
  TestPicture picture(64, 48);
  const std::time_t when = 1700000000;
  // The expected name goes through the same local time conversion, so the test holds in whichever
  // time zone it runs.
  std::tm local = *std::localtime(&when);
  const std::string name = ScreenshotName(local);
  // This folder is not created here, yet a picture is expected in its Pictures folder below, so
  // saving has to make the folders on the way.
  const std::string home = dir.path().string() + "/home";
  const EnvironmentFn env = fakeEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}});
  std::string failure;

  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  EXPECT_EQ(SaveScreenshot(picture.image, when, work.string(), env, &failure), (work / name).string()) << failure;
  // The last four characters, ".png", make way for "-2.png".
  const std::string second = name.substr(0, name.size() - 4) + "-2.png";
  EXPECT_EQ(SaveScreenshot(picture.image, when, work.string(), env, &failure), (work / second).string())
      << "a second picture in the same second keeps the first";
  expectPngHolds((work / name).string(), picture.image);
  expectPngHolds((work / second).string(), picture.image);

  // A working "folder" that is a plain file cannot take the picture (this holds even for root).
  const std::string blocked = dir.file("not-a-folder");
  std::ofstream(blocked) << "x";
  const std::string saved = SaveScreenshot(picture.image, when, blocked, env, &failure);
  EXPECT_EQ(saved, home + "/Pictures/" + name) << failure;
  expectPngHolds(saved, picture.image);

  // HOME is now the plain file too, so no Pictures folder can be made under it and both places
  // fail: the result is empty and the reason names the picture.
  const EnvironmentFn nowhere = fakeEnvironment({{"HOME", blocked}});
  EXPECT_EQ(SaveScreenshot(picture.image, when, blocked, nowhere, &failure), "");
  EXPECT_NE(failure.find(name), std::string::npos) << failure;
}

}  // namespace
