#pragma once
// Window-free parts of the viewer's start and end: start values, work images, textures, the
// camera's first place, the frame clock and the release of everything.
#include <string>
#include <vector>

#include "voxel/viewer_state.h"

namespace voxel {

constexpr int32_t SCREEN_WIDTH = 640;
constexpr int32_t SCREEN_HEIGHT = 480;

// The picture sizes the viewer draws: from 320 x 240 to 3840 x 2160.
constexpr int32_t MIN_PICTURE_WIDTH = 320, MIN_PICTURE_HEIGHT = 240;
constexpr int32_t MAX_PICTURE_WIDTH = 3840, MAX_PICTURE_HEIGHT = 2160;

// Sizes derived from the picture (the terrain at half of it) and every start value of the controls
// and the world size.
void SetViewerDefaults(ViewerState& vs, int32_t screenWidth = SCREEN_WIDTH, int32_t screenHeight = SCREEN_HEIGHT);

// Whether far samples use the map's smaller copies at this picture size unless the user chose:
// above 640 x 480 they do; at it the picture stays as it always was.
bool DetailWanted(int32_t screenWidth, int32_t screenHeight);

// Gives the picture a new size: new work images (black), the sizes derived from it, and the pitch
// scaled so that the view keeps its direction; the camera does not move. False, and nothing
// changed, when memory is short.
bool ResizeViewerPicture(ViewerState& vs, int32_t screenWidth, int32_t screenHeight);

// angleStep and projDist from fovDegrees, colStep and renderWidth. projDist is held within the
// 32-bit range when the field of view is driven to 0 or near it.
void RecomputeAngleStep(ViewerState& vs);
void RecomputeProjDist(ViewerState& vs);

// The four work images (and the depth-of-field spare) in black, the eight textures in the mask
// colour. False when memory is short.
bool CreateViewerImages(ViewerState& vs);

// Loads each texture file from folder (empty: the working directory) into its image, in table
// order; a missing or unreadable file leaves its image in the mask colour. Gives a line for each
// file that could not be read: its name, why, and what the viewer shows in its place
// ("grass.bmp: cannot open: No such file or directory; the land is drawn magenta").
std::vector<std::string> LoadViewerTextures(ViewerState& vs, const std::string& folder);

// The same, taking each file that folder does not hold from fallback instead: the working
// directory first, then the program's own folder, where an installed viewer keeps its bitmaps.
// A file that neither folder holds is named as folder's; one that is there but broken with its
// place and what is wrong with it.
std::vector<std::string> LoadViewerTextures(ViewerState& vs, const std::string& folder, const std::string& fallback);

// Camera at the map centre, eyes eyeHeight above the ground there.
void PlaceCamera(ViewerState& vs);

// Water phase, horizon, FPS counter and frame clock at the start of the loop (now: timer value).
void StartFrameClock(ViewerState& vs, double now);

// Frees the map, the images, the textures and the sprites; safe on a partly set-up state.
void ShutdownViewer(ViewerState& vs);

}  // namespace voxel
