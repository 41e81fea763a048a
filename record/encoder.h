#pragma once
// The recording's encoder: takes the pictures read back from GL (RGBA, bottom row first) and the
// sound (interleaved stereo floats), and on a thread of its own converts the colours and encodes
// them with FFmpeg's libraries into the format the file name asks for. The renderer only waits
// when the encoder is a few frames behind.
//
// Files are written under a temporary name of their own beside the output (unique to this run, so
// two recordings to one name never touch each other's) and renamed into place at the end, so a
// failed or cancelled recording leaves no partial file (and an older file of that name intact).
//
// The finish (the sound's last samples, a GIF's palette pass, the renames) runs on the encoder's
// thread too: CLOSE starts it, FINISHSTEPS and STEPSDONE tell how far it is, WAIT ends it, and
// CANCEL stops it between two pictures.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record/output_format.h"

namespace RECORD {

struct ENCODERSETTINGS {
  std::string path;    // the output's final name (a pattern for a sequence)
  FORMAT format = FORMAT::NONE;
  int width = 0;       // pixels; even for MP4 and WebM
  int height = 0;
  int fps = 30;
  int64_t frames = 0;  // pictures that will be handed over (a GIF lays its delays out by them)
  bool sound = false;  // a sound stream (MP4, WebM: always one; pictures: a .wav beside them)
  int sampleRate = 44100;
};

// Seconds the encoder thread spent, for the benchmark.
struct ENCODERTIMES {
  double convert = 0.0;  // colour conversion (and the GIF's palette work)
  double encode = 0.0;   // encoding and writing
};

class Encoder {
 public:
  Encoder();
  ~Encoder();  // cancels what was not finished
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Opens the output (under its temporary name) and starts the thread. False with a one-line
  // reason when the file cannot be written or the encoder is missing.
  bool OPEN(const ENCODERSETTINGS& settings, std::string& error);

  // A buffer of width x height x 4 bytes to fill, recycled from frames already encoded.
  std::vector<uint8_t> BUFFER();
  // Hands over one picture (RGBA, bottom row first). Waits while the queue is full.
  void FRAME(std::vector<uint8_t>&& rgba);
  // Hands over sound: frames x 2 floats.
  void SOUND(const float* stereo, int frames);

  // Starts the finish once what is queued is encoded; returns at once.
  void CLOSE();
  // Steps the finish takes after the last picture (a GIF's pictures mapped onto its palette), and
  // those done so far.
  int64_t FINISHSTEPS() const;
  int64_t STEPSDONE() const { return stepsDone_.load(); }
  // Whether the finish has ended, waiting up to the given seconds for it.
  bool ENDED(double waitSeconds);
  // Waits for the finish: the files in place, or false with the reason (nothing is left behind).
  bool WAIT(std::string& error);
  // CLOSE then WAIT.
  bool FINISH(std::string& error);
  // Stops at once (within one picture of the finish) and removes everything written.
  void CANCEL();

  ENCODERTIMES TIMES();

  struct State;  // FFmpeg's side, in encoder.cpp

 private:
  struct Item {
    bool video = true;
    std::vector<uint8_t> data;  // RGBA picture, or stereo floats as bytes
  };
  bool openFiles(const ENCODERSETTINGS& settings, std::string& error);
  void run();
  bool process(Item& item);
  bool processPicture(std::vector<uint8_t>& rgba);
  bool finishFiles();
  bool finishGif();
  struct GifPiece;
  struct GifWork;
  void mapGifPieces(GifWork& work);
  bool moveIntoPlace();
  void clearOlderFrames();
  void removeWritten();

  std::unique_ptr<State> state_;
  ENCODERSETTINGS settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  bool closing_ = false;
  std::atomic<bool> stopping_{false};
  bool failed_ = false;
  bool ended_ = false;   // the finish has run (or the thread stopped)
  bool finishedOk_ = false;
  std::string error_;
  bool open_ = false;
  std::atomic<int64_t> stepsDone_{0};
  std::vector<std::string> finalFiles_;
};

}  // namespace RECORD
