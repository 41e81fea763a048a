#pragma once
// Songs come from sequencers and notation programs in forms that FluidSynth's file loader does not
// take although they are valid, and where it fails to load a file its looping player spins for
// ever. This turns such a file into a plain Standard MIDI File that the loader takes:
//   - a RIFF "RMID" wrapper is removed (the file inside its "data" chunk is used);
//   - a header longer than 6 bytes is cut to 6;
//   - chunks other than tracks, and bytes after the last track, are dropped;
//   - SysEx in the F7 (escape) form is rewritten: an escaped complete SysEx message or escaped
//     channel messages become ordinary events, continuation packets of a SysEx message split
//     over several events are joined into one F0 event at the first packet's time, and escaped
//     real-time or system common bytes (which a synthesizer does nothing with) are dropped;
//   - every event gets its status byte (running status is resolved, also across meta and SysEx
//     events where some writers keep it), and events after a track's end are dropped;
//   - meta events whose length does not fit their kind (end of track, tempo, SMPTE offset, time
//     and key signatures), and tempos of 0, are dropped;
//   - frame-based (SMPTE) timing becomes ticks per quarter note at one fixed tempo, the file's
//     tempo events dropped, as frame time ignores them.
// What stays refused: anything that is not a MIDI file, a missing or cut track, an event running
// past its track, a broken variable-length number, data bytes with no status to run on, system
// common or real-time status bytes in a track, formats above 2, 0 or more than 128 tracks, and a
// time division of 0.
#include <cstdint>
#include <optional>
#include <vector>

namespace AUDIO {

std::optional<std::vector<uint8_t>> normaliseMidi(const std::vector<uint8_t>& bytes);

}  // namespace AUDIO
