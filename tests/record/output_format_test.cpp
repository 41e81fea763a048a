// What a recording's file name asks for: the format, a sequence's numbered names and the sound file
// beside pictures.
#include <gtest/gtest.h>

#include "record/output_format.h"

namespace {

using RECORD::FORMAT;

// A name must hold a known extension and, for a sequence, exactly one number of the form %d or
// %04d. Two numbers, %s, the minus flag of %-4d, a bare percent sign or a number before .mp4 all
// give NONE.
TEST(RecordOutputFormat, TheExtensionInAnyCaseGivesTheFormatAndAStrayPercentNone) {
  const struct {
    const char* name;
    FORMAT format;
  } cases[] = {
      {"out/clip.mp4", FORMAT::MP4},          {"CLIP.MP4", FORMAT::MP4},
      {"clip.webm", FORMAT::WEBM},            {"clip.WebM", FORMAT::WEBM},
      {"loop.gif", FORMAT::GIF},              {"still.png", FORMAT::PNG},
      {"shot-%04d.png", FORMAT::PNGSEQUENCE}, {"shot%d.PNG", FORMAT::PNGSEQUENCE},
      {"a.b/shot-%d-x.png", FORMAT::PNGSEQUENCE},
      {"clip.avi", FORMAT::NONE},             {"clip", FORMAT::NONE},
      {"clip.mp4.txt", FORMAT::NONE},         {"shot-%s.png", FORMAT::NONE},
      {"shot-%d-%d.png", FORMAT::NONE},       {"100%.png", FORMAT::NONE},
      {"shot-%04d.mp4", FORMAT::NONE},        {"shot-%-4d.png", FORMAT::NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format, RECORD::FORMATOF(c.name)) << c.name;
}

TEST(RecordOutputFormat, ASequenceNumbersItsPicturesAndItsSoundDropsTheNumber) {
  EXPECT_EQ("out/shot-0001.png", RECORD::SEQUENCENAME("out/shot-%04d.png", 1));
  // The width is only a minimum: 12345 has five digits and is written in full under %04d.
  EXPECT_EQ("shot-12345.png", RECORD::SEQUENCENAME("shot-%04d.png", 12345));
  EXPECT_EQ("a%d/f7.png", RECORD::SEQUENCENAME("a%d/f%d.png", 7));  // only the file's name counts
  EXPECT_EQ("out/shot.wav", RECORD::SOUNDFILE("out/shot-%04d.png"));
  // The separator before the number goes with it, while the underscore inside take_2 stays.
  EXPECT_EQ("take_2.wav", RECORD::SOUNDFILE("take_2_%03d.png"));
  EXPECT_EQ("title.wav", RECORD::SOUNDFILE("title.png"));
  // Nothing remains of this name without its number, so the sound is called sound.wav.
  EXPECT_EQ("dir/sound.wav", RECORD::SOUNDFILE("dir/%d.png"));
}

TEST(RecordOutputFormat, OnlyVideoIn420NeedsEvenSides) {
  // 4:2:0 keeps one colour sample for each block of 2 x 2 pixels, which an odd side cannot fill.
  EXPECT_TRUE(RECORD::NEEDSEVENSIZE(FORMAT::MP4));
  EXPECT_TRUE(RECORD::NEEDSEVENSIZE(FORMAT::WEBM));
  EXPECT_FALSE(RECORD::NEEDSEVENSIZE(FORMAT::GIF));
  EXPECT_FALSE(RECORD::NEEDSEVENSIZE(FORMAT::PNG));
}

}  // namespace
