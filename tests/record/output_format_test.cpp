// What a recording's file name asks for: the format, a sequence's numbered names and the sound file
// beside pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "record/gif_timing.h"
#include "record/output_format.h"
#include "record/record_options.h"

namespace {

using RECORD::FORMAT;

TEST(RecordOutputFormat, TheExtensionInAnyCaseGivesTheFormatAndOtherPercentSignsAreTheNamesOwn) {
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
      {"clip.mp4.txt", FORMAT::NONE},         {"shot-%d-%d.png", FORMAT::NONE},
      {"shot-%04d.mp4", FORMAT::NONE},        {"shot-%3d.gif", FORMAT::GIF},
      // Any other % is a letter of the name: written as it stands.
      {"x-%s.mp4", FORMAT::MP4},              {"pct-%n.gif", FORMAT::GIF},
      {"pct-%%.png", FORMAT::PNG},            {"100%.png", FORMAT::PNG},
      {"shot-%-4d.png", FORMAT::PNG},         {"a%s-%03d.png", FORMAT::PNGSEQUENCE},
      {"shot-%099d.png", FORMAT::PNGSEQUENCE},  // refused by the options' check, for its width
  };
  for (const auto& c : cases) EXPECT_EQ(c.format, RECORD::FORMATOF(c.name)) << c.name;
}

TEST(RecordOutputFormat, ASequenceNumbersItsPicturesAndItsSoundDropsTheNumber) {
  EXPECT_EQ("out/shot-0001.png", RECORD::SEQUENCENAME("out/shot-%04d.png", 1));
  EXPECT_EQ("shot-12345.png", RECORD::SEQUENCENAME("shot-%04d.png", 12345));
  EXPECT_EQ("a%d/f7.png", RECORD::SEQUENCENAME("a%d/f%d.png", 7));  // only the file's name counts
  EXPECT_EQ("out/shot.wav", RECORD::SOUNDFILE("out/shot-%04d.png"));
  EXPECT_EQ("take_2.wav", RECORD::SOUNDFILE("take_2_%03d.png"));
  EXPECT_EQ("title.wav", RECORD::SOUNDFILE("title.png"));
  EXPECT_EQ("dir/sound.wav", RECORD::SOUNDFILE("dir/%d.png"));
  EXPECT_EQ("pct-%%.png", RECORD::SEQUENCENAME("pct-%%.png", 3));   // no number: the name itself
  EXPECT_EQ("a%s-003.png", RECORD::SEQUENCENAME("a%s-%03d.png", 3));  // the other % as it stands
  EXPECT_EQ("f2147483647.png", RECORD::SEQUENCENAME("f%d.png", 2147483647));
}

TEST(RecordOutputFormat, ASequencesOwnFramesAreKnownByTheirNumberAndNoOtherFileIs) {
  const struct {
    const char* pattern;
    const char* file;
    long long index;
  } cases[] = {
      {"out/s-%d.png", "s-3.png", 3},          {"out/s-%d.png", "s-12.png", 12},
      {"s-%d.png", "s-03.png", -1},            // "%d" never writes a leading 0
      {"s-%04d.png", "s-0007.png", 7},         {"s-%04d.png", "s-7.png", -1},
      {"s-%04d.png", "s-12345.png", 12345},    // wider than 4 as the number grows
      {"s-%d.png", "s-.png", -1},              {"s-%d.png", "s-3.png.part", -1},
      {"s-%d.png", "t-3.png", -1},             {"s-%d.png", "s-3x.png", -1},
      {"s-%d.png", "s-99999999999.png", -1},   // past an int: never one of ours
      {"still.png", "still.png", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.index, RECORD::SEQUENCEINDEX(c.pattern, c.file)) << c.pattern << " " << c.file;
  EXPECT_EQ(-1, RECORD::NUMBERWIDTH("still.png"));
  EXPECT_EQ(0, RECORD::NUMBERWIDTH("s-%d.png"));
  EXPECT_EQ(4, RECORD::NUMBERWIDTH("dir%07d/s-%04d.png"));
  EXPECT_EQ(99, RECORD::NUMBERWIDTH("s-%099d.png"));
}

TEST(RecordOutputFormat, OnlyVideoIn420NeedsEvenSides) {
  // 4:2:0 keeps one colour sample for each block of 2 x 2 pixels, which an odd side cannot fill.
  EXPECT_TRUE(RECORD::NEEDSEVENSIZE(FORMAT::MP4));
  EXPECT_TRUE(RECORD::NEEDSEVENSIZE(FORMAT::WEBM));
  EXPECT_FALSE(RECORD::NEEDSEVENSIZE(FORMAT::GIF));
  EXPECT_FALSE(RECORD::NEEDSEVENSIZE(FORMAT::PNG));
}

// Every frame rate the recorder takes and lengths from one frame to an hour: no delay is under 2
// hundredths (which browsers would show as 10), the delays add up to the length to the hundredth, and
// each frame shown is the one recorded at its time.
TEST(RecordGifTiming, NoDelayIsUnderTwoHundredthsAndTheDelaysAddUpToTheLength) {
  for (int64_t fps = 1; fps <= RECORD::MAXFPS; ++fps) {
    for (int64_t frames : {int64_t{1}, int64_t{2}, int64_t{7}, fps, 2 * fps + 1, 60 * fps, 3600 * fps}) {
      SCOPED_TRACE(testing::Message() << fps << " fps, " << frames << " frames");
      const RECORD::GifTiming timing(frames, fps);
      int64_t previous = -1, shown = 0, start = 0;
      bool ok = true;
      for (int64_t frame = 0; frame < frames && ok; ++frame) {
        if (!timing.SHOWN(frame, start)) continue;
        ++shown;
        // Shown while it is the frame of that time, to half a hundredth.
        ok = (previous < 0 ? start == 0 : start - previous >= 2) && 2 * start * fps >= frame * 200 - fps &&
             2 * start * fps < (frame + 1) * 200 + fps;
        if (!ok) ADD_FAILURE() << "frame " << frame << " from " << start << " after " << previous;
        previous = start;
      }
      ASSERT_TRUE(ok);
      EXPECT_EQ(timing.SHOWNFRAMES(), shown);
      EXPECT_GE(timing.FINALDELAY(), 2);
      EXPECT_EQ(timing.END(), previous + timing.FINALDELAY());
      const int64_t length = (frames * 200 + fps) / (2 * fps);  // the recording's length in hundredths, rounded
      EXPECT_EQ(std::max<int64_t>(2, length), timing.END());
    }
  }
  // 60 fps shows 50 frames a second, 2 hundredths each; 30 fps every frame at 3, 3, 4.
  EXPECT_EQ(100, RECORD::GifTiming(120, 60).SHOWNFRAMES());
  EXPECT_EQ(60, RECORD::GifTiming(60, 30).SHOWNFRAMES());
}

// The one check of a recording's options, as the command line names them: each limit with its line.
TEST(RecordOptionsCheck, EveryLimitIsCheckedIn64BitsWithALineNamingTheOption) {
  const auto with = [](auto change) {
    RECORD::OPTIONS options;
    options.output = "out.mp4";
    change(options);
    return RECORD::CHECKOPTIONS(options);
  };
  const struct {
    std::string problem;
    std::string line;  // "" when the options hold
  } cases[] = {
      {with([](RECORD::OPTIONS&) {}), ""},
      {with([](RECORD::OPTIONS& o) { o.seconds = 100000000; }), "--seconds 100000000 at 30 fps is more than 2147483647 frames"},
      {with([](RECORD::OPTIONS& o) { o.seconds = 71582788; }), ""},  // 2147483640 frames
      {with([](RECORD::OPTIONS& o) { o.start = 100000000; }), "--start 100000000 at 30 fps puts the end past frame 2147483647"},
      {with([](RECORD::OPTIONS& o) { o.start = 71582778; }), ""},  // ends at frame 2147483640
      {with([](RECORD::OPTIONS& o) { o.start = 71582788; }), "--start 71582788 at 30 fps puts the end past frame 2147483647"},
      {with([](RECORD::OPTIONS& o) { o.seconds = 1e308; o.fps = 240; }), "--seconds 1e+308 at 240 fps is more than 2147483647 frames"},
      {with([](RECORD::OPTIONS& o) { o.seconds = 0; }), "--seconds 0 is not more than 0 seconds"},
      {with([](RECORD::OPTIONS& o) { o.start = -1; }), "--start -1 is not 0 seconds or more"},
      {with([](RECORD::OPTIONS& o) { o.fps = 0; }), "--fps 0 is outside 1 to 240"},
      {with([](RECORD::OPTIONS& o) { o.fps = 4294967297LL; }), "--fps 4294967297 is outside 1 to 240"},  // not 1 in 32 bits
      {with([](RECORD::OPTIONS& o) { o.width = 4294967297LL; o.height = 100; }), "size 4294967297 x 100 is outside 1 x 1 to 7680 x 4320"},
      {with([](RECORD::OPTIONS& o) { o.sized = true; }), "size 0 x 0 is outside 1 x 1 to 7680 x 4320"},
      {with([](RECORD::OPTIONS& o) { o.width = 7680; o.height = 4320; }), ""},
      {with([](RECORD::OPTIONS& o) { o.output = "s-%099d.png"; }), "--record s-%099d.png: the number is 99 digits wide; at most 10"},
      {with([](RECORD::OPTIONS& o) { o.output = "s-%010d.png"; }), ""},
      {with([](RECORD::OPTIONS& o) { o.output = "x-%s.mp4"; }), ""},
      {with([](RECORD::OPTIONS& o) { o.output = ""; }), "--record needs a file name"},
      {with([](RECORD::OPTIONS& o) { o.output = "a.avi"; }), "cannot tell the format of a.avi: use .mp4, .webm, .gif or .png (a name with %d for a sequence)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.problem);
}

}  // namespace
