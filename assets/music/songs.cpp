/*
 * Composes three eight-bar loops from short tables of notes and steps and returns each as finished
 * MIDI file bytes. A song opens a File, creates one track at a time through instrument and hands
 * it straight to the function that fills it; finish then encodes them all. The filling functions
 * place notes on one tick grid counted from the loop start, so the tracks line up. A bad note name
 * or a note past the loop end throws, and then no list of songs is returned.
 */
#include "assets/music/songs.h"

#include <sstream>
#include <stdexcept>

#include "assets/music/smf_writer.h"

namespace songs {
namespace {

// Ticks per quarter note. An eighth is 240 ticks, a sixteenth 120 and a bar 1920. The gaps cut
// from notes below, such as EIGHTH / 6, divide evenly at this value; another value may round them.
constexpr uint16_t PPQ = 480;
constexpr uint32_t EIGHTH = PPQ / 2;
constexpr uint32_t SIXTEENTH = PPQ / 4;
constexpr uint32_t BAR = 4 * PPQ;

// General MIDI controllers.
constexpr int PAN = 10;
constexpr int EXPRESSION = 11;
constexpr int REVERB = 91;
constexpr int CHORUS = 93;

// General MIDI drum keys.
constexpr int KICK = 36;
constexpr int SIDE_STICK = 37;
constexpr int SNARE = 38;
constexpr int CLAP = 39;
constexpr int CLOSED_HAT = 42;
constexpr int OPEN_HAT = 46;
constexpr int CRASH = 49;
constexpr int RIDE = 51;
constexpr int SHAKER = 70;

// A small, fixed wobble of velocities so repeated notes do not sound mechanical.
int humanize(int velocity, uint32_t tick, int key) {
  // Hashes the tick and key instead of drawing random numbers, so each run gives the same bytes.
  // The remainder, 0 to 8, less 4 moves the velocity by -4 to +4.
  uint32_t h = tick * 2654435761u ^ static_cast<uint32_t>(key) * 40503u;
  return velocity + static_cast<int>((h >> 13) % 9) - 4;
}

int key(const std::string& name) {
  int k = noteNumber(name);
  // Without this the -1 would go on as a key number and sound as a wrong note.
  if (k < 0) throw std::invalid_argument("bad note name " + name);
  return k;
}

// The songs fill this by position, so the order of the fields matters: {73, 64, 60, 20, 110} is
// program 73, pan 64 (the centre), reverb 60, chorus 20 and expression 110. Programs count from 0.
struct Part {
  int program;
  int pan;
  int reverb;
  int chorus;
  int expression;
};

// The track lives in the file's vector, so fill it before calling this again. The settings sit at
// tick 0 and are sorted ahead of the notes that start there.
Track& instrument(File& file, const std::string& name, int channel, const Part& part) {
  Track& t = file.addTrack(name);
  t.program(channel, part.program);
  t.control(0, channel, PAN, part.pan);
  t.control(0, channel, REVERB, part.reverb);
  t.control(0, channel, CHORUS, part.chorus);
  t.control(0, channel, EXPRESSION, part.expression);
  return t;
}

// Chord voicings, one per bar, as note names separated by blanks.
using Chords = std::vector<std::string>;

std::vector<int> voicing(const std::string& chord) {
  std::istringstream in(chord);
  std::vector<int> keys;
  for (std::string n; in >> n;) keys.push_back(key(n));
  return keys;
}

void pad(Track& t, const Chords& chords, int velocity) {
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    for (int k : voicing(chords[bar])) {
      // Held for 1920 - 60 = 1860 ticks, so a key shared by neighbouring chords is released before
      // it is struck again.
      t.note(bar * BAR, PAD, k, humanize(velocity, bar * BAR, k), BAR - SIXTEENTH / 2);
    }
  }
}

// One bass figure per bar: start and length in eighths, interval above the root.
struct BassNote {
  int start;
  int length;
  int interval;
};

void bass(Track& t, const std::vector<std::string>& roots, const std::vector<BassNote>& figure,
          int velocity) {
  for (size_t bar = 0; bar < roots.size(); ++bar) {
    int root = key(roots[bar]);
    for (const BassNote& n : figure) {
      uint32_t tick = bar * BAR + n.start * EIGHTH;
      // Notes starting on eighth 0 or 4, the first and third beats, are played louder.
      int accent = n.start % 4 == 0 ? 8 : 0;
      // Each note stops 40 ticks early, so a single eighth sounds for 200. The wobble takes the
      // root, not the sounding key.
      t.note(tick, BASS, root + n.interval, humanize(velocity + accent, tick, root),
             n.length * EIGHTH - EIGHTH / 6);
    }
  }
}

// Broken chords: the voicing an octave up plus its root two octaves up, walked in the given
// order of indices, one note per step.
void arpeggio(Track& t, const Chords& chords, const std::vector<int>& order, uint32_t step,
              int velocity) {
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    std::vector<int> v = voicing(chords[bar]);
    // Needs at least three notes in the chord, as the indices are not checked. "A3 C4 E4" gives
    // 69, 72, 76 and 81. The last tone doubles the lowest note of the voicing, which need not be
    // the chord's root.
    std::vector<int> tones = {v[0] + 12, v[1] + 12, v[2] + 12, v[0] + 24};
    for (size_t i = 0; i < order.size(); ++i) {
      // The order should fill one bar: eight steps of 240 or sixteen of 120 make 1920. A longer
      // one would run into the next bar's notes.
      uint32_t tick = bar * BAR + static_cast<uint32_t>(i) * step;
      int k = tones[static_cast<size_t>(order[i]) % tones.size()];
      int accent = i % 4 == 0 ? 10 : 0;
      t.note(tick, ARPEGGIO, k, humanize(velocity + accent, tick, k), step - step / 5);
    }
  }
}

// A melody as "note:eighths" or "r:eighths" tokens, bars separated by "|".
void melody(Track& t, const std::string& text, int velocity) {
  std::istringstream in(text);
  uint32_t tick = 0;
  for (std::string token; in >> token;) {
    // Bar marks only help the reader. The lengths alone move the tick, so those of a bar must add
    // up to 8 or all later notes shift.
    if (token == "|") continue;
    size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("bad melody token " + token);
    uint32_t length = static_cast<uint32_t>(std::stoi(token.substr(colon + 1))) * EIGHTH;
    std::string name = token.substr(0, colon);
    if (name != "r") {
      int k = key(name);
      int accent = tick % PPQ == 0 ? 6 : 0;
      // Sounds 30 ticks short of its written length, which parts repeated notes: "A5:3" takes 720
      // ticks and sounds for 690.
      t.note(tick, LEAD, k, humanize(velocity + accent, tick, k), length - EIGHTH / 8);
    }
    // Rests come through here too; moving the tick is all they do.
    tick += length;
  }
}

// A drum line over one bar of sixteenths: 'X' accent, 'x' normal, 'o' soft, '.' rest.
struct DrumLine {
  int key;
  std::string steps;
};

void drums(Track& t, int bars, const std::vector<DrumLine>& groove,
           const std::vector<DrumLine>& lastBar, int velocity) {
  for (int bar = 0; bar < bars; ++bar) {
    // A last bar that is given replaces the whole groove, so lines meant to go on must be repeated
    // in it.
    const std::vector<DrumLine>& lines = bar == bars - 1 && !lastBar.empty() ? lastBar : groove;
    for (const DrumLine& line : lines) {
      for (size_t s = 0; s < line.steps.size() && s < 16; ++s) {
        char c = line.steps[s];
        if (c == '.') continue;
        // Any character other than '.', 'X' and 'x' counts as soft.
        int v = c == 'X' ? velocity + 18 : (c == 'x' ? velocity : velocity - 22);
        uint32_t tick = static_cast<uint32_t>(bar) * BAR + static_cast<uint32_t>(s) * SIXTEENTH;
        // Ends exactly where the next step starts. A hit on the last step of bar 8 ends at 15360,
        // the loop end itself, which chunk still accepts.
        t.note(tick, DRUMS, line.key, humanize(v, tick, line.key), SIXTEENTH);
      }
    }
  }
  // One crash on the first beat, heard again each time the loop comes round.
  t.note(0, DRUMS, CRASH, velocity, EIGHTH);
}

Song finish(const std::string& fileName, const File& file, int bars) {
  // Eight bars make 15360 ticks. The bar count must cover the longest track, or bytes throws.
  uint32_t loop = static_cast<uint32_t>(bars) * BAR;
  return {fileName, loop, file.bytes(loop)};
}

// Calm, A minor, 96 beats a minute: flute over a warm pad, harp arpeggios, side-stick groove.
Song aurora() {
  File f(PPQ, 96);
  // The last chord, E major over the bass E2, pulls back to the A minor of the first bar when the
  // loop wraps.
  Chords chords = {"A3 C4 E4", "F3 A3 C4", "G3 C4 E4", "G3 B3 D4",
                   "A3 C4 E4", "F3 A3 C4", "F3 A3 D4", "G#3 B3 E4"};
  melody(instrument(f, "Flute", LEAD, {73, 64, 60, 20, 110}),
         "r:2 E5:2 A5:3 G5:1 | F5:2 E5:2 C5:4 | r:2 E5:2 G5:3 E5:1 | D5:4 B4:2 D5:2 | "
         "C5:2 E5:2 A5:2 B5:2 | C6:3 A5:1 F5:4 | F5:2 E5:2 D5:2 F5:2 | E5:6 r:2",
         92);
  pad(instrument(f, "Warm pad", PAD, {89, 64, 90, 60, 100}), chords, 70);
  bass(instrument(f, "Bass", BASS, {33, 64, 20, 0, 112}),
       {"A2", "F2", "C3", "G2", "A2", "F2", "D3", "E2"},
       {{0, 3, 0}, {3, 1, 0}, {4, 2, 7}, {6, 1, 12}, {7, 1, 7}}, 92);
  arpeggio(instrument(f, "Harp", ARPEGGIO, {46, 40, 80, 30, 100}), chords, {0, 1, 2, 3, 2, 1, 0, 1},
           EIGHTH, 62);
  // In the last bar the closed hat falls silent from step 12, where the open hat comes in.
  drums(instrument(f, "Drums", DRUMS, {0, 64, 40, 0, 110}), 8,
        {{KICK, "x.......x.o....."},
         {SIDE_STICK, "....x.......x..."},
         {CLOSED_HAT, "x.o.x.o.x.o.x.o."}},
        {{KICK, "x.......x.o....."},
         {SIDE_STICK, "....x.......x.oo"},
         {CLOSED_HAT, "x.o.x.o.x.o....."},
         {OPEN_HAT, "............x..."}},
        98);
  return finish("aurora.mid", f, 8);
}

// Driving, E minor, 124 beats a minute: square lead, synth bass in octaves, four on the floor.
Song pulse() {
  File f(PPQ, 124);
  Chords chords = {"G3 B3 E4", "G3 C4 E4", "G3 B3 D4", "F#3 A3 D4",
                   "G3 B3 E4", "G3 C4 E4", "A3 C4 E4", "F#3 A3 D#4"};
  melody(instrument(f, "Square lead", LEAD, {80, 64, 50, 40, 96}),
         "B4:2 E5:2 G5:2 F#5:2 | E5:3 D5:1 E5:2 G5:2 | D5:2 B4:2 G4:2 B4:2 | A4:3 F#4:1 A4:2 D5:2 | "
         "E5:2 G5:2 B5:3 A5:1 | G5:2 E5:2 C5:2 E5:2 | A5:2 G5:2 E5:2 C5:2 | D#5:4 F#5:2 A5:2",
         88);
  pad(instrument(f, "Poly pad", PAD, {90, 64, 80, 70, 104}), chords, 72);
  // Jumps between root and octave on each eighth, with the fifth on the seventh one as the only
  // break.
  bass(instrument(f, "Synth bass", BASS, {38, 64, 10, 0, 110}),
       {"E2", "C2", "G2", "D2", "E2", "C2", "A2", "B1"},
       {{0, 1, 0}, {1, 1, 12}, {2, 1, 0}, {3, 1, 12}, {4, 1, 0}, {5, 1, 12}, {6, 1, 7}, {7, 1, 12}},
       90);
  // Sixteen indices, because the step here is a sixteenth; the other two songs use eight with
  // eighths.
  arpeggio(instrument(f, "Electric piano", ARPEGGIO, {4, 36, 70, 50, 96}), chords,
           {0, 1, 2, 1, 3, 2, 1, 2, 0, 1, 2, 1, 3, 2, 3, 1}, SIXTEENTH, 68);
  drums(instrument(f, "Drums", DRUMS, {0, 64, 30, 0, 112}), 8,
        {{KICK, "x...x...x...x..."},
         {CLAP, "....x.......x..."},
         {CLOSED_HAT, "o.x.o.x.o.x.o.x."},
         {OPEN_HAT, "..............o."}},
        {{KICK, "x...x...x...x.x."},
         {CLAP, "....x.......x.xX"},
         {CLOSED_HAT, "o.x.o.x.o.x....."}},
        90);
  return finish("pulse.mid", f, 8);
}

// Gentle, D major, 84 beats a minute: vibraphone over strings, nylon guitar, brushed ride.
Song tide() {
  File f(PPQ, 84);
  Chords chords = {"F#3 A3 D4", "E3 A3 C#4", "F#3 B3 D4", "F#3 A3 C#4",
                   "G3 B3 D4", "F#3 A3 D4", "G3 B3 E4", "E3 A3 C#4"};
  melody(instrument(f, "Vibraphone", LEAD, {11, 64, 70, 30, 112}),
         "F#5:3 E5:1 D5:2 A4:2 | C#5:2 E5:2 A5:4 | B5:2 A5:2 F#5:2 D5:2 | C#5:4 r:2 A4:2 | "
         "B4:2 D5:2 G5:3 F#5:1 | F#5:2 E5:2 D5:4 | E5:2 G5:2 B5:2 A5:2 | A5:3 G5:1 E5:2 C#5:2",
         96);
  pad(instrument(f, "Strings", PAD, {48, 64, 90, 40, 100}), chords, 72);
  bass(instrument(f, "Upright bass", BASS, {32, 64, 30, 0, 116}),
       {"D2", "A1", "B1", "F#2", "G1", "D2", "E2", "A1"},
       {{0, 3, 0}, {3, 1, 7}, {4, 3, 12}, {7, 1, 7}}, 96);
  arpeggio(instrument(f, "Nylon guitar", ARPEGGIO, {24, 44, 60, 20, 104}), chords,
           {0, 2, 1, 3, 2, 1, 2, 1}, EIGHTH, 74);
  // For the last bar the snare takes over from the side stick with a short fill, and the shaker
  // drops out.
  drums(instrument(f, "Drums", DRUMS, {0, 64, 50, 0, 104}), 8,
        {{KICK, "x.....o.x......."},
         {SIDE_STICK, "....x.......x..."},
         {RIDE, "x...x.o.x...x.o."},
         {SHAKER, "o.o.o.o.o.o.o.o."}},
        {{KICK, "x.....o.x......."},
         {SNARE, "....x.......o.xo"},
         {RIDE, "x...x.o.x...x..."}},
        96);
  return finish("tide.mid", f, 8);
}

}  // namespace

std::vector<Song> makeSongs() { return {aurora(), pulse(), tide()}; }

}  // namespace songs
