#pragma once
// The editor's command-line recorder:
//   halcyra-editor --record OUT [--level NAME] [--start S] [--seconds S] [--fps N] [--size WxH]
//                  [--seed N] [--quiet] GAME.hlv
// records and exits, with no window and no display: the GL context comes from SDL's offscreen video
// driver on Mesa's EGL, and the song is rendered by FluidSynth without a sound device. Progress goes
// to stderr (a bar on a terminal, plain lines otherwise). Exit 0 on success, 1 with one line on
// failure (nothing is left behind), 2 on a usage error.
#include "record/recorder.h"

namespace RECORD {

// The game in APP::document as a recording takes it (its levels through the editor's document).
GAME DOCUMENTGAME();

// Whether the command line asks for a recording (it holds --record).
bool WANTED(int argc, char** argv);

int MAIN(int argc, char** argv);

}  // namespace RECORD
