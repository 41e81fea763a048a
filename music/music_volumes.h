#pragma once
// The 16 MIDI channel loudness factors that tools write (handed to them by address) and that the
// frame renderer copies into the music player after every frame.

extern float MUSICVOLUMES[16];
