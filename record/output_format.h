#pragma once
// What a recording's file name asks for: the format by its extension, the numbered names of a
// picture sequence, and the sound file that goes beside pictures.
#include <string>

namespace RECORD {

enum class FORMAT {
  NONE,         // an extension the recorder does not make
  MP4,          // H.264 + AAC
  WEBM,         // VP9 + Opus
  GIF,          // animated, palette from the recording, looping
  PNG,          // one picture: the frame at the end time
  PNGSEQUENCE,  // one picture per frame, the name holds one %d (or %0Nd)
};

// By the extension, in any case; a ".png" whose name holds a number directive (%d or %0Nd) is a
// sequence. A number directive in another format's name, or two of them, is NONE; any other % is
// part of the name as written ("100%.png", "x-%s.mp4").
FORMAT FORMATOF(const std::string& path);

// The widest number a sequence's names hold: an int's ten digits.
constexpr int MAXNUMBERWIDTH = 10;
// The width N of the name's %0Nd (0 for %d); -1 when it holds no number directive.
int NUMBERWIDTH(const std::string& path);

// The number of a file (a name in the pattern's folder) in the sequence of pattern: "shot-0007.png"
// in "shot-%04d.png" is 7; -1 when the pattern does not give that name.
long long SEQUENCEINDEX(const std::string& pattern, const std::string& fileName);

// Text for messages: "MP4 (H.264, AAC)" and so on.
const char* FORMATNAME(FORMAT format);

// Video in 4:2:0, which needs even sides.
bool NEEDSEVENSIZE(FORMAT format);

// The numbered name of a sequence's picture (index from 1, as the numbers run).
std::string SEQUENCENAME(const std::string& pattern, int index);

// The ".wav" beside pictures: "shot-%04d.png" gives "shot.wav", "title.png" gives "title.wav".
std::string SOUNDFILE(const std::string& picturePath);

}  // namespace RECORD
