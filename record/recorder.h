#pragma once
// Records a level of a game off-screen at a fixed frame rate: from the level's
// start (as Restart, with the seed), the simulation clock stepped exactly 1 / fps per frame, the
// picture composed into an off-screen picture of the chosen size and handed to the encoder, the
// song rendered offline by FluidSynth with each frame's channel volumes applied at that frame's
// first sample. Frames before the start time are rendered (the trails and the song need them) but
// not encoded. The GL context, the shader programs and the tools must be ready (as in the editor).
//
// Step by step, so that a window can show progress between frames:
//   RECORD::Recorder recorder;
//   if (!recorder.BEGIN(options, error)) ...;
//   while (recorder.STEP()) ...progress...;
//   recorder.CLOSE();                     // the finish, on the encoder's thread
//   while (!recorder.ENDED(0.1)) ...progress...;
//   if (!recorder.WAIT(error)) ...;       // or CANCEL() at any time: nothing is left behind
// (FINISH is CLOSE and WAIT.)
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "record/encoder.h"
#include "record/frame_capture.h"
#include "record/output_format.h"
#include "record/record_options.h"
#include "tools/include/halcyra_tool.h"
#include "tools/tool_host.h"

namespace AUDIO {
class FluidLayer;
}

namespace RECORD {

// What a recording needs of the game, handed in by its caller (the editor's document).
struct GAME {
  const TREE::HEADER* document = nullptr;  // its size ("width", "hight") and "StartLevel"
  std::vector<std::string> levels;         // in the file's order
  std::function<TREE::HEADER*(const std::string&)> level;  // a level's tree by its name; null for none
};

// Seconds spent in each share of the work, for the benchmark.
struct TIMES {
  double render = 0.0;
  double readBack = 0.0;
  double convert = 0.0;  // on the encoder's thread
  double encode = 0.0;   // on the encoder's thread
  double sound = 0.0;
};

class Recorder {
 public:
  Recorder();
  ~Recorder();  // cancels an unfinished recording
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Checks the options against the game, starts the level and opens the output. False with one
  // line saying why (nothing is written then).
  bool BEGIN(const OPTIONS& options, const GAME& game, std::string& error);
  // Renders the next frame; false once every frame is done.
  bool STEP();
  // Frames encoded so far and in all (the frames before the start time not counted).
  int FRAME() const;
  int FRAMES() const { return frames_; }
  // The whole work in steps, the frames before the start and the finish included (a GIF's palette
  // pass), and the steps done: what a time left is reckoned on from the first frame.
  int64_t WORK() const { return int64_t{skip_} + frames_ + encoder_.FINISHSTEPS(); }
  int64_t WORKDONE() const { return std::min(int64_t{rendered_}, int64_t{skip_} + frames_) + encoder_.STEPSDONE(); }
  // Renders what is left and starts the finish; ENDED says (waiting up to the seconds given)
  // whether it is over, WAIT takes its result and gives the live view back.
  void CLOSE();
  bool ENDED(double waitSeconds) { return encoder_.ENDED(waitSeconds); }
  bool WAIT(std::string& error);
  bool FINISH(std::string& error);
  void CANCEL();

  FORMAT format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The level recorded, and whether it has a song.
  const std::string& level() const { return levelName_; }
  bool hasSong() const { return stream_ != 0; }
  TIMES times();

 private:
  bool openSound(const std::string& song, std::string& error);
  void restore();

  OPTIONS options_;
  FORMAT format_ = FORMAT::NONE;
  int width_ = 0;
  int height_ = 0;
  int skip_ = 0;      // frames before the start time
  int frames_ = 0;    // frames recorded
  int rendered_ = 0;  // frames rendered, skipped ones included
  bool running_ = false;
  std::string levelName_;
  FrameCapture capture_;
  Encoder encoder_;
  std::unique_ptr<AUDIO::FluidLayer> sound_;
  uint32_t stream_ = 0;
  std::vector<float> samples_;
  double soundSeconds_ = 0.0;
  // What the live view had before: given back when the recording ends.
  VIEWSTATE savedView_{};
  TOOLS::PAINTED savedMark_{};
  uint32_t savedSeed_ = 1;
  void* savedLevel_ = nullptr;
};

// The level a recording of the game takes for a name ("" as in OPTIONS::level); "" when the game
// has no such level (or none at all).
std::string LEVELFOR(const std::string& name, const GAME& game);

}  // namespace RECORD
