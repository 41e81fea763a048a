#pragma once
// What the editor's window tests share: a log read back, a temporary folder with a tool folder
// (the recording tool and the preset tool), a music folder of small files, the configuration
// pointing at them, the recording audio layer in place of sound, and clean process-wide state
// before and after each test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/recording_audio_layer.h"
#include "platform/dialog_layer.h"
#include "test_support.h"

namespace editortest {

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The recording tool's record of messages, ";"-separated, and a fresh start of it.
  std::string recording() const;
  void clearRecording();

  // Writes a game document into the temporary folder; gives its full name.
  std::string writeGame(const std::string& name, const std::string& text) const;

  // A folder's music files: names, made in dir/music.
  std::string musicFolder() const { return dir.file("music"); }

  testsupport::LogCapture log;  // first: every later piece may log
  testsupport::TempDir dir;
  AUDIO::RecordingLayer audio;
};

// Every entry of a list control.
std::vector<std::string> entries(const DIALOG::WINDOW* dialog, int32_t id);

// Three levels A, B and C, written in this order; A has two Recorder instances, B one Preset.
extern const char* const GAME_ABC;
// A one-level game ("Other") to have open before another is tried.
extern const char* const GAME_OTHER;

}  // namespace editortest
