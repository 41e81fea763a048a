#include "music/music_volumes.h"

// Silent until a level's tools raise their channels.
float MUSICVOLUMES[16] = {};
