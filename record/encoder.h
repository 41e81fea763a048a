#pragma once
// The recording's encoder: takes the pictures read back from GL (RGBA, bottom row first) and the
// sound (interleaved stereo floats), and on a thread of its own converts the colours and encodes
// them with FFmpeg's libraries into the format the file name asks for. The renderer only waits
// when the encoder is a few frames behind.
//
// Files are written under a temporary name beside the output and renamed into place by FINISH, so
// a failed or cancelled recording leaves no partial file (and an older file of that name intact).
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

  // Encodes what is queued, closes the files and moves them into place. False with the reason
  // when anything failed; then nothing is left behind.
  bool FINISH(std::string& error);
  // Stops at once and removes everything written.
  void CANCEL();

  // The files FINISH made (the pictures of a sequence, the sound beside pictures).
  const std::vector<std::string>& FILES() const { return finalFiles_; }
  ENCODERTIMES TIMES();

 private:
  struct Item {
    bool video = true;
    std::vector<uint8_t> data;  // RGBA picture, or stereo floats as bytes
  };
  struct State;

  bool openFiles(const ENCODERSETTINGS& settings, std::string& error);
  void run();
  bool process(Item& item);
  void removeWritten();

  std::unique_ptr<State> state_;
  ENCODERSETTINGS settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  bool closing_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;
  bool open_ = false;
  std::vector<std::string> finalFiles_;
};

}  // namespace RECORD
