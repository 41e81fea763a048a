// The player's protocol with the audio library, checked on the recording layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/music_player.h"
#include "music/recording_audio_layer.h"
#include "platform/timer.h"
#include "tests/music/music_test_helpers.h"

namespace {

using musictest::Clock;
using musictest::logEntries;

// Steps are compared as whole strings, so this must match the recording layer's spelling exactly:
// event(7, 3, 50) gives "MidiStreamEvent(7, 3, 12, 50)".
std::string event(uint32_t stream, int channel, int value) {
  return "MidiStreamEvent(" + std::to_string(stream) + ", " + std::to_string(channel) + ", 12, " +
         std::to_string(value) + ")";
}

// The 16 events of one step with the same value on every channel.
std::vector<std::string> stepOf(uint32_t stream, int value) {
  std::vector<std::string> out;
  for (int c = 0; c < 16; ++c) out.push_back(event(stream, c, value));
  return out;
}

class MusicPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MUSIC::SETAUDIOLAYER(&audio);
    Clock::now = 100.0;
    TIMER::SETCLOCKFORTESTS(&Clock::read);
  }
  // Players are released while the recording layer is still installed, because RELEASE calls
  // ChannelStop and MusicFree through it. The player list outlives the fixture, so a player left
  // in it would turn up behind HEAD in the next test.
  void TearDown() override {
    while (MUSIC::HEAD() != nullptr) MUSIC::RELEASE(MUSIC::HEAD());
    MUSIC::SETAUDIOLAYER(nullptr);
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // A player with a stream, as after a load; the recording is cleared.
  MUSIC::PLAYER* loadedPlayer(const std::string& path = "/songs/a.mid") {
    MUSIC::PLAYER* p = MUSIC::CREATE();
    MUSIC::LOAD(p, path, true);
    audio.clear();
    return p;
  }

  // The events of one step at the given time.
  std::vector<std::string> stepAt(MUSIC::PLAYER* p, double time) {
    // The clock is set before the update and the recording cleared, so the result holds the calls
    // of this one step only. When a fade-out ends in this step the player is released, and the
    // caller must not use its pointer again.
    Clock::now = time;
    audio.clear();
    MUSIC::UPDATE(p);
    return audio.calls();
  }

  // Clearing the audio recording leaves these lines in place, so lines from loadedPlayer stay in
  // the capture and a test that counts lines has to start from the number already there.
  testsupport::LogCapture log;
  AUDIO::RecordingLayer audio;
};

// Volume 1 times factor 1 gives 100. The second step changes nothing and still expects all 16
// events, so UPDATE must not skip values that it has sent before.
TEST_F(MusicPlayerTest, FreshPlayerSendsHundredToAllSixteenChannelsOnEveryStep) {
  MUSIC::PLAYER* p = loadedPlayer();
  ASSERT_NE(p->stream, 0u);
  EXPECT_EQ(stepAt(p, 100.0), stepOf(p->stream, 100));
  EXPECT_EQ(stepAt(p, 100.5), stepOf(p->stream, 100));
}

TEST_F(MusicPlayerTest, CreateSetsInitialStateAndLinksNewestFirst) {
  MUSIC::PLAYER* older = MUSIC::CREATE();
  MUSIC::PLAYER* newer = MUSIC::CREATE();
  EXPECT_EQ(MUSIC::HEAD(), newer);
  EXPECT_EQ(newer->next, older);
  EXPECT_EQ(older->prev, newer);
  EXPECT_EQ(newer->prev, nullptr);
  EXPECT_EQ(older->next, nullptr);
  EXPECT_EQ(newer->stream, 0u);
  for (float v : newer->channelVolume) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(newer->volume, 1.0f);
  EXPECT_EQ(newer->target, 1.0f);
  // Here and in fadeStart, -1 means that no fade runs; a finished fade puts both fields back to
  // it.
  EXPECT_EQ(newer->fadeSeconds, -1.0f);
  EXPECT_EQ(newer->fadeStart, -1.0);
  EXPECT_EQ(newer->lastUpdate, 0.0);
  EXPECT_EQ(newer->releaseWhenFaded, 0);
  EXPECT_TRUE(audio.calls().empty()) << "creating a player involves no audio call";
}

TEST_F(MusicPlayerTest, LevelPanelLoadSilencesEveryChannel) {
  MUSIC::PLAYER* p = MUSIC::CREATE();
  MUSIC::LOAD(p, "/run/music/aurora.mid", true);
  MUSIC::PLAY(p);
  // Setting a factor makes no audio call of its own: the recording below ends with ChannelPlay,
  // and the zeros reach the stream with the next UPDATE.
  for (int c = 0; c < 16; ++c) MUSIC::SETCHANNELVOLUME(p, c, 0.0f);
  uint32_t s = p->stream;
  EXPECT_EQ(audio.calls(), (std::vector<std::string>{
                               "MidiStreamCreateFile(\"/run/music/aurora.mid\", 0, 0, 4, 0)",
                               "MidiStreamSetFonts(" + std::to_string(s) + ", {{0, -1, 0}}, 1)",
                               "ChannelPlay(" + std::to_string(s) + ", 0)"}));
  EXPECT_EQ(stepAt(p, 101.0), stepOf(s, 0));
  EXPECT_EQ(stepAt(p, 102.0), stepOf(s, 0));
}

// The looping argument decides the fourth value of the open call: 4 when true, as in the test
// above, and 0 when false.
TEST_F(MusicPlayerTest, LoadWithoutLoopingPassesNoFlags) {
  MUSIC::PLAYER* p = MUSIC::CREATE();
  MUSIC::LOAD(p, "/x.mid", false);
  EXPECT_EQ(audio.callsNamed("MidiStreamCreateFile"),
            std::vector<std::string>{"MidiStreamCreateFile(\"/x.mid\", 0, 0, 0, 0)"});
}

struct FactorCase {
  float volume;
  float factor;
  int sent;
};

// The product is rounded to the nearest integer with halves going up: 0.004 gives 0.4 and sends 0,
// 0.125 gives 12.5 and sends 13. A factor above 1 is not cut back to 100, so 2.0 sends 200, while
// negative and NaN products send 0.
TEST_F(MusicPlayerTest, ChannelValueIsVolumeTimesFactorTimesHundredRounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FactorCase cases[] = {
      {1.0f, 0.5f, 50},   {1.0f, 0.0f, 0},    {0.5f, 0.5f, 25},   {1.0f, 0.004f, 0},
      {1.0f, 0.006f, 1},  {1.0f, 0.125f, 13}, {1.0f, 1.27f, 127}, {1.0f, 2.0f, 200},
      // Values a tool may write by mistake never reach the library as wrapped integers.
      {1.0f, -1.0f, 0},   {1.0f, nan, 0},     {0.0f, 1.0f, 0},
  };
  for (const FactorCase& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + " factor " + std::to_string(c.factor));
    MUSIC::PLAYER* p = loadedPlayer();
    MUSIC::SETVOLUME(p, c.volume);
    MUSIC::SETCHANNELVOLUME(p, 5, c.factor);
    // The other 15 channels keep factor 1 and carry the volume alone. With volume 0.5 and factor
    // 0.5 they expect 50, while channel 5 expects 25.
    std::vector<std::string> expected = stepOf(p->stream, static_cast<int>(std::lround(c.volume * 100)));
    expected[5] = event(p->stream, 5, c.sent);
    EXPECT_EQ(stepAt(p, 100.0), expected);
    MUSIC::RELEASE(p);
  }
}

// Valid channels run from 0 to 15, and the nearest index on either side is tried. The full step at
// the end also shows that no valid channel took the stray value.
TEST_F(MusicPlayerTest, ChannelOutsideSixteenIsIgnored) {
  MUSIC::PLAYER* p = loadedPlayer();
  MUSIC::SETCHANNELVOLUME(p, 16, 0.0f);
  MUSIC::SETCHANNELVOLUME(p, -1, 0.0f);
  EXPECT_EQ(p->volume, 1.0f) << "the field after the channel factors is untouched";
  EXPECT_EQ(stepAt(p, 100.0), stepOf(p->stream, 100));
}



// UPDATE works out the fade from the time of the step before, not from the current clock, so each
// value sent lags by one step and the fade ends one step after its time is up.
TEST_F(MusicPlayerTest, TwoSecondFadeUsesTheFractionAtThePreviousStep) {
  MUSIC::PLAYER* p = loadedPlayer();
  uint32_t s = p->stream;
  EXPECT_EQ(stepAt(p, 100.0), stepOf(s, 100));
  MUSIC::FADE(p, 0.0f, 2.0f);
  EXPECT_EQ(p->fadeStart, 100.0);
  // Previous steps at 100.0, 100.5, 101.0 (1 s into the fade), 102.0 (the end).
  EXPECT_EQ(stepAt(p, 100.5), stepOf(s, 100));
  // The previous step was at 100.5, a quarter of the way through two seconds: 1 - 0.25 gives 75.
  // The next one looks back to 101.0, half way, and gives 50.
  EXPECT_EQ(stepAt(p, 101.0), stepOf(s, 75));
  EXPECT_EQ(stepAt(p, 102.0), stepOf(s, 50));
  EXPECT_GT(p->fadeSeconds, 0.0f) << "still fading";
  // Only now does the previous step, 102.0, lie at the full two seconds, so the target is sent and
  // the fade fields go idle.
  EXPECT_EQ(stepAt(p, 102.5), stepOf(s, 0));
  EXPECT_EQ(p->fadeSeconds, -1.0f) << "the fade is over";
  EXPECT_EQ(p->fadeStart, -1.0);
  EXPECT_EQ(p->volume, 0.0f);
  EXPECT_EQ(stepAt(p, 103.0), stepOf(s, 0));
  // A plain FADE to silence keeps the player in the list; it takes FADEOUT to have it released.
  EXPECT_EQ(MUSIC::HEAD(), p);
}

TEST_F(MusicPlayerTest, FadeOutReleasesThePlayerInsteadOfSendingTheLastStep) {
  MUSIC::PLAYER* p = loadedPlayer();
  uint32_t s = p->stream;
  stepAt(p, 100.0);
  MUSIC::FADEOUT(p, 2.0f);
  // FADEOUT only sets the mark and starts the fade. The player stays usable until the step that
  // finds the fade complete.
  EXPECT_NE(p->releaseWhenFaded, 0);
  stepAt(p, 101.0);
  EXPECT_EQ(stepAt(p, 102.0), stepOf(s, 50));
  // The previous step at 102.0 completes the fade, so this step stops and frees the stream and
  // sends none of the 16 events. The stream number was copied at the start because the player is
  // gone by now.
  std::vector<std::string> last = stepAt(p, 102.5);
  EXPECT_EQ(last, (std::vector<std::string>{"ChannelStop(" + std::to_string(s) + ")",
                                            "MusicFree(" + std::to_string(s) + ")"}));
  EXPECT_EQ(MUSIC::HEAD(), nullptr);
}

TEST_F(MusicPlayerTest, FadeDuringFadeStartsFromTheValueOfTheLastStep) {
  MUSIC::PLAYER* p = loadedPlayer();
  uint32_t s = p->stream;
  stepAt(p, 100.0);
  MUSIC::FADE(p, 0.0f, 2.0f);
  stepAt(p, 101.0);
  EXPECT_EQ(stepAt(p, 101.5), stepOf(s, 50));
  // At the last step (101.5) the running fade stood at 0.25: the value the next step would send.
  Clock::now = 101.7;
  MUSIC::FADE(p, 0.75f, 1.0f);
  // The new fade starts from the old one as it stood at 101.5: 1.5 of 2 seconds, so 1 - 0.75 =
  // 0.25. Taking the clock's 101.7 instead would give 0.15 and an audible step down from the
  // expected course.
  EXPECT_FLOAT_EQ(p->volume, 0.25f);
  EXPECT_EQ(p->fadeStart, 101.7);
  // The previous step at 101.5 lies before the new start at 101.7. The fraction must be held at 0
  // here; -0.2 would send 15 instead of 25.
  EXPECT_EQ(stepAt(p, 102.0), stepOf(s, 25)) << "no jump";
  EXPECT_EQ(stepAt(p, 102.2), stepOf(s, 40));  // 0.3 of the way from 0.25 to 0.75
  EXPECT_EQ(stepAt(p, 102.7), stepOf(s, 50));
  // The previous step at 102.7 is one full second after the start, so the target is sent and the
  // fade ends.
  EXPECT_EQ(stepAt(p, 103.0), stepOf(s, 75));
  EXPECT_EQ(p->fadeSeconds, -1.0f);
}

TEST_F(MusicPlayerTest, SetVolumeCancelsAFadeButKeepsTheReleaseMark) {
  MUSIC::PLAYER* p = loadedPlayer();
  uint32_t s = p->stream;
  stepAt(p, 100.0);
  MUSIC::FADEOUT(p, 2.0f);
  MUSIC::SETVOLUME(p, 0.3f);
  EXPECT_EQ(p->fadeSeconds, -1.0f);
  EXPECT_NE(p->releaseWhenFaded, 0);
  EXPECT_EQ(stepAt(p, 101.0), stepOf(s, 30));
  // This is well past 102.0, where the cancelled fade-out would have ended. The mark alone does
  // nothing, since release happens only as a fade completes.
  EXPECT_EQ(stepAt(p, 110.0), stepOf(s, 30)) << "no fade runs, so nothing releases the player";
  EXPECT_EQ(MUSIC::HEAD(), p);
}

struct InstantFadeCase {
  const char* name;
  float seconds;
  bool fadeOut;
};

// Zero and negative lengths behave alike: the volume takes the target within the call itself, but
// the fade is closed, and a marked player released, only by the next UPDATE.
TEST_F(MusicPlayerTest, FadeOfNoLengthActsAtOnce) {
  const InstantFadeCase cases[] = {
      {"zero", 0.0f, false}, {"negative", -3.0f, false}, {"zero fade-out", 0.0f, true},
      {"negative fade-out", -1.0f, true}};
  for (const InstantFadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MUSIC::PLAYER* p = loadedPlayer();
    uint32_t s = p->stream;
    stepAt(p, 100.0);
    if (c.fadeOut) {
      MUSIC::FADEOUT(p, c.seconds);
      EXPECT_EQ(p->volume, 0.0f);
      // The recording is cleared just before this step, so seeing both calls here proves that
      // FADEOUT did not release the player itself.
      EXPECT_EQ(stepAt(p, 100.1),
                (std::vector<std::string>{"ChannelStop(" + std::to_string(s) + ")",
                                          "MusicFree(" + std::to_string(s) + ")"}));
      EXPECT_EQ(MUSIC::HEAD(), nullptr);
    } else {
      MUSIC::FADE(p, 0.25f, c.seconds);
      EXPECT_EQ(p->volume, 0.25f);
      EXPECT_EQ(stepAt(p, 100.1), stepOf(s, 25));
      EXPECT_EQ(p->fadeSeconds, -1.0f) << "idle after its step";
      EXPECT_EQ(stepAt(p, 100.2), stepOf(s, 25));
      // The fade-out branch has already lost its player in the step; this one must release its
      // own, so that the next case starts with an empty list.
      MUSIC::RELEASE(p);
    }
  }
}

// UPDATEALL runs from the head, so the newest player comes first. It needs the next player in hand
// before it steps the current one, because that step may release it.
TEST_F(MusicPlayerTest, UpdateAllStepsEveryPlayerEvenWhenOneIsReleasedOnTheWay) {
  MUSIC::PLAYER* oldest = loadedPlayer("/a.mid");
  MUSIC::PLAYER* middle = loadedPlayer("/b.mid");
  MUSIC::PLAYER* newest = loadedPlayer("/c.mid");
  uint32_t a = oldest->stream, b = middle->stream, c = newest->stream;
  // A fade-out of length 0 makes the middle player's very next step its release, which puts the
  // removal in the midst of the walk.
  MUSIC::FADEOUT(middle, 0.0f);
  MUSIC::SETVOLUME(oldest, 0.5f);
  audio.clear();
  MUSIC::UPDATEALL();
  std::vector<std::string> expected = stepOf(c, 100);
  expected.push_back("ChannelStop(" + std::to_string(b) + ")");
  expected.push_back("MusicFree(" + std::to_string(b) + ")");
  for (const std::string& e : stepOf(a, 50)) expected.push_back(e);
  EXPECT_EQ(audio.calls(), expected);
  EXPECT_EQ(MUSIC::HEAD(), newest);
  // The neighbours of the released player must now point at each other in both directions.
  EXPECT_EQ(newest->next, oldest);
  EXPECT_EQ(oldest->prev, newest);
}

// Releasing the middle of the list is covered by the UPDATEALL test; here it is the two ends,
// where a neighbour is missing and HEAD may have to move.
TEST_F(MusicPlayerTest, ReleaseUnlinksFromAnyPlace) {
  MUSIC::PLAYER* a = MUSIC::CREATE();
  MUSIC::PLAYER* b = MUSIC::CREATE();
  MUSIC::PLAYER* c = MUSIC::CREATE();
  MUSIC::RELEASE(c);  // the head
  EXPECT_EQ(MUSIC::HEAD(), b);
  EXPECT_EQ(b->prev, nullptr);
  // Creating a player after the head was removed shows that the new head is linked correctly; the
  // list is now d, b, a.
  MUSIC::PLAYER* d = MUSIC::CREATE();
  MUSIC::RELEASE(a);  // the tail
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(MUSIC::HEAD(), d);
  EXPECT_EQ(d->next, b);
  // Even a player that never loaded a song passes its stream 0 to both calls. Two releases make
  // four calls, and CREATE adds none.
  EXPECT_EQ(audio.calls(), (std::vector<std::string>{"ChannelStop(0)", "MusicFree(0)", "ChannelStop(0)",
                                                     "MusicFree(0)"}));
}

struct PositionCase {
  float position;
  uint64_t seeksTo;
};

// The seek is position / 255 times the length, rounded: 51 is a fifth and gives 200000, while 1
// gives 3921.57 and so 3922. Positions below 0 and NaN go to the start, those above 255 to the
// end.
TEST_F(MusicPlayerTest, PositionsScaleTheStreamLengthToTwoHundredFiftyFive) {
  MUSIC::PLAYER* p = loadedPlayer();
  audio.length = 1000000;
  const PositionCase cases[] = {
      {127.5f, 500000}, {0.0f, 0}, {255.0f, 1000000}, {51.0f, 200000}, {1.0f, 3922},
      // Outside the scale the seek stays within the stream.
      {-10.0f, 0}, {300.0f, 1000000}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.position);
    audio.clear();
    MUSIC::SETPOSITION(p, c.position);
    EXPECT_EQ(audio.callsNamed("ChannelSetPosition"),
              std::vector<std::string>{"ChannelSetPosition(" + std::to_string(p->stream) + ", " +
                                       std::to_string(c.seeksTo) + ")"});
  }
  MUSIC::SETPOSITION(p, 127.5f);
  EXPECT_EQ(MUSIC::GETPOSITION(p), 127.5f);
  // Moving the layer's position by hand stands for playback going on: 250000 of 1000000 is a
  // quarter of 255, so 63.75 without rounding.
  audio.position = 250000;
  EXPECT_EQ(MUSIC::GETPOSITION(p), 63.75f);
}

// With length 0 the plain division would give NaN for position 0 and infinity for position 12, so
// both are tried.
TEST_F(MusicPlayerTest, PositionOfAnEmptyStreamIsZero) {
  MUSIC::PLAYER* p = loadedPlayer();
  audio.length = 0;
  audio.position = 0;
  EXPECT_EQ(MUSIC::GETPOSITION(p), 0.0f);
  audio.position = 12;
  EXPECT_EQ(MUSIC::GETPOSITION(p), 0.0f);
}

// One start of the library: the version it reports, the call made to fail (null for none), and the
// audio calls, log lines and result that must follow.
struct InitCase {
  const char* name;
  uint32_t version;
  const char* failingCall;
  std::vector<std::string> calls;  // after GetVersion; "$DIR" is the program directory
  std::vector<std::string> lines;
  bool result;
};

TEST_F(MusicPlayerTest, InitStopsAtTheFirstFailureWithItsLine) {
  const std::vector<std::string> allCalls = {"Init(-1, 44100, 0)", "PluginLoad(\"$DIR/bassmidi.dll\", 0)",
                                             "FontInit(\"$DIR/fonts/Some.sf2\", 0)"};
  const std::string version = "INFO MUSIC.INIT: BASS_Version: 2.4";
  // A failing call is itself recorded, so each list ends with the call that failed. A version that
  // is too old stops INIT before any call but GetVersion; 0x00020001 and 0x00020002 are the values
  // on either side of that limit.
  const InitCase cases[] = {
      {"too old", 0x00020001, nullptr, {},
       {"INFO MUSIC.INIT: BASS_Version: 0.1", "ERROR MUSIC.INIT: Bass Version must be higher or 2.2"}, false},
      {"no output", 0x02040204, "Init", {allCalls[0]}, {version, "ERROR MUSIC.INIT: Bass Init failed"}, false},
      {"no add-on", 0x02040204, "PluginLoad", {allCalls[0], allCalls[1]},
       {version, "ERROR MUSIC.INIT: Bassmidi Init failed"}, false},
      {"no SoundFont", 0x02040204, "FontInit", allCalls, {version, "ERROR MUSIC.INIT: Bassmidi Font load failed"},
       false},
      {"all well", 0x02040204, nullptr, allCalls, {version}, true},
      {"oldest accepted", 0x00020002, nullptr, allCalls, {"INFO MUSIC.INIT: BASS_Version: 0.2"}, true},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case captures its own lines, so the comparison below sees no earlier ones. The
    // successful cases come after failed ones and expect HASERROR to be clear, so the error state
    // must not carry over.
    testsupport::LogCapture caseLog;
    AUDIO::RecordingLayer layer;
    MUSIC::SETAUDIOLAYER(&layer);
    layer.version = c.version;
    if (c.failingCall != nullptr) layer.failing.insert(c.failingCall);
    EXPECT_EQ(MUSIC::INIT("fonts/Some.sf2"), c.result);
    std::vector<std::string> expectedCalls = {"GetVersion()"};
    for (std::string call : c.calls) {
      // Only the plug-in and font paths contain the placeholder; Init has none, hence the check
      // before replacing. The loop variable is a copy, which leaves the case table unchanged.
      size_t at = call.find("$DIR");
      if (at != std::string::npos) call.replace(at, 4, APP::PROGRAMDIR());
      expectedCalls.push_back(call);
    }
    EXPECT_EQ(layer.calls(), expectedCalls);
    EXPECT_EQ(logEntries(caseLog), c.lines);
    EXPECT_EQ(LOG::HASERROR() != 0, !c.result);
  }
}

TEST_F(MusicPlayerTest, ShutdownFreesInOrderWithTheHandlesInitGot) {
  audio.nextHandle = 40;
  ASSERT_TRUE(MUSIC::INIT("x.sf2"));  // add-on 40, SoundFont 41
  MUSIC::PLAYER* p = MUSIC::CREATE();
  MUSIC::LOAD(p, "/m.mid", true);
  // The stream takes 42, the next number from the same counter, which tells the three handles
  // apart in the expected calls.
  EXPECT_EQ(audio.callsNamed("MidiStreamSetFonts"),
            std::vector<std::string>{"MidiStreamSetFonts(42, {{41, -1, 0}}, 1)"});
  // Released before the recording is cleared, so that its ChannelStop and MusicFree do not mix
  // with the calls of SHUTDOWN.
  MUSIC::RELEASE(p);
  audio.clear();
  MUSIC::SHUTDOWN();
  // Output stops first, then resources go in the reverse of the order INIT got them: SoundFont,
  // add-on, and the library itself last.
  EXPECT_EQ(audio.calls(),
            (std::vector<std::string>{"Stop()", "FontFree(41)", "PluginFree(40)", "Free()"}));
}

TEST_F(MusicPlayerTest, SecondLoadStopsAndFreesTheFirstStreamBeforeItsInfoLine) {
  MUSIC::PLAYER* p = loadedPlayer("/first.mid");
  uint32_t first = p->stream;
  // Each call with the number of log lines written before it.
  std::vector<std::string> seen;
  // The line count in front of each call ties two separate recordings, audio calls and log lines,
  // into one order.
  audio.onCall = [&](const std::string& call) {
    seen.push_back(std::to_string(log.lines().size()) + " " + call);
  };
  size_t before = log.lines().size();
  MUSIC::LOAD(p, "/second.mid", true);
  // The callback refers to the local list above, which ends before TearDown releases the player
  // and makes further calls.
  audio.onCall = nullptr;
  std::string n = std::to_string(before);
  std::string n1 = std::to_string(before + 1);
  // The old stream goes while the count is still unchanged; the info line then comes before the
  // open call, which therefore carries a count one higher.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      n + " ChannelStop(" + std::to_string(first) + ")",
                      n + " MusicFree(" + std::to_string(first) + ")",
                      n1 + " MidiStreamCreateFile(\"/second.mid\", 0, 0, 4, 0)",
                      n1 + " MidiStreamSetFonts(" + std::to_string(p->stream) + ", {{0, -1, 0}}, 1)"}));
  EXPECT_NE(p->stream, first);
  EXPECT_EQ(logEntries(log).back(), "INFO MUSIC.LOAD: Midi opened\"/second.mid\"");
}

TEST_F(MusicPlayerTest, FailedOpenLogsInfoThenErrorAndKeepsStreamZero) {
  MUSIC::PLAYER* p = MUSIC::CREATE();
  MUSIC::SETVOLUME(p, 0.5f);
  MUSIC::SETCHANNELVOLUME(p, 3, 0.2f);
  audio.failing.insert("MidiStreamCreateFile");
  MUSIC::LOAD(p, "/broken.mid", true);
  EXPECT_EQ(p->stream, 0u);
  // The info line is written before the open is tried, so a failure shows both lines, in this
  // order.
  EXPECT_EQ(logEntries(log), (std::vector<std::string>{"INFO MUSIC.LOAD: Midi opened\"/broken.mid\"",
                                                       "ERROR MUSIC.LOAD: Midi opened failed \"/broken.mid\""}));
  EXPECT_NE(LOG::HASERROR(), 0);
  EXPECT_EQ(p->volume, 0.5f) << "a load leaves the volumes alone";
  EXPECT_EQ(p->channelVolume[3], 0.2f);
  // The player goes on with stream 0; the library refuses its calls.
  MUSIC::PLAY(p);
  // Stream 0 does not stop UPDATE from sending its events; channel 0 gets volume 0.5 as 50.
  EXPECT_EQ(stepAt(p, 101.0).front(), event(0, 0, 50));
}

}  // namespace
