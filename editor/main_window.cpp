#include "editor/main_window.h"

#include <GL/gl.h>

#include "editor/document.h"
#include "editor/file_chooser.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/gl_window.h"
#include "platform/window_icon.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "tools/tool_host.h"

namespace MAINWINDOW {

const std::string FILTER = std::string("Halcyra Particle Game (*.hlv)") + '\0' + "*.hlv" + '\0' + '\0';

DIALOG::WINDOW* mainWindow = nullptr;
DIALOG::WINDOW* panelWindow = nullptr;
SDL_Window* sdlWindow = nullptr;

namespace {

using namespace RESOURCE;

bool musicStarted = false;

// Panel at the right edge with its own width, the view taking the rest; both the full height.
void layout(DIALOG::WINDOW* dialog) {
  const DIALOG::RECT client = DIALOG::CLIENTRECT(dialog);
  const int32_t W = client.width(), H = client.height();
  const int32_t P = DIALOG::CLIENTRECT(panelWindow).width();
  DIALOG::MOVE(panelWindow, W - P, 0, P, H);
  DIALOG::MOVECONTROL(dialog, IDC_VIEW, 0, 0, W - P, H);
}

void startUp(DIALOG::WINDOW* dialog) {
  mainWindow = dialog;
  if (sdlWindow != nullptr) platform::setWindowIcon(sdlWindow, RESOURCE::ICON1());

  INIT_GL(platform::lookupGlEntryPoint);
  const std::string shaders = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "ShaderFile"));
  SHADER::COMPILE(RENDER::blurProgram, shaders + "Blur");
  SHADER::COMPILE(RENDER::trailProgram, shaders + "Schweif");
  LOADTOOLS();

  // Only the first state: every frame sets its own viewports and projections.
  glViewport(0, 0, APP::screenWidth, APP::screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, APP::screenWidth, 0.0, APP::screenHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // A failed start closes the window at once; the panel and the music are never started then.
  if (LOG::HASERROR() != 0) {
    DIALOG::SEND(dialog, DIALOG::MSG_CLOSE);
    return;
  }

  panelWindow = PANEL::CREATE(dialog);
  layout(dialog);

  MUSIC::INIT(TREE::GETSTRING(APP::config, "SoundFont"));
  musicStarted = true;
  RENDER::musicPlayer = MUSIC::CREATE();
  TOOLS::SETMUSIC(MUSICVOLUMES);

  // A game named on the command line opens now, with tools, panel and music all there.
  if (!APP::startGame.empty()) OPENGAME(APP::startGame);
}

// Music first, then the renderer's GL objects while the context is still current, then the tools;
// the context itself goes with the SDL window when the loop ends. The document is not saved.
void closeDown(DIALOG::WINDOW* dialog) {
  PANEL::FORGET();
  if (RENDER::musicPlayer != nullptr) {
    MUSIC::RELEASE(RENDER::musicPlayer);
    RENDER::musicPlayer = nullptr;
  }
  if (musicStarted) MUSIC::SHUTDOWN();
  musicStarted = false;
  RENDER::RELEASE();
  TOOLS::UNLOAD();
  DIALOG::DESTROY(dialog);
  mainWindow = nullptr;
  panelWindow = nullptr;
  PANEL::window = nullptr;
}

bool hasDot(const std::string& name) { return name.find('.') != std::string::npos; }

void setSizeFields() {
  DIALOG::SETTEXT(panelWindow, IDC_WIDTH, TREE::GETSTRING(APP::document, "width"));
  DIALOG::SETTEXT(panelWindow, IDC_HIGHT, TREE::GETSTRING(APP::document, "hight"));
}

void saveAs(DIALOG::WINDOW* dialog) {
  std::string name = FILECHOOSER::SAVEDIALOG(dialog, FILTER, "Save File");
  if (name.empty()) return;
  if (!hasDot(name)) name += ".hlv";
  DOCUMENT::SAVE(name);
}

void newDocument() {
  PANEL::FORGET();
  DOCUMENT::NEW();
  DIALOG::SETTEXT(panelWindow, IDC_WIDTH, "0");
  DIALOG::SETTEXT(panelWindow, IDC_HIGHT, "0");
  PANEL::REFRESH();
}

// Open's work once the name is known; false when the file could not be read (the document is then
// the empty tree).
bool openDocument(const std::string& name) {
  PANEL::FORGET();
  const bool readable = DOCUMENT::OPEN(name);
  setSizeFields();
  PANEL::REFRESH();
  return readable;
}

void command(DIALOG::WINDOW* dialog, int32_t id) {
  switch (id) {
    case CMD_NEW: newDocument(); break;
    case CMD_OPEN: {
      std::string name = FILECHOOSER::OPENDIALOG(dialog, FILTER, "Open File");
      if (name.empty()) break;
      if (!hasDot(name)) name += ".hlv";
      openDocument(name);
      break;
    }
    case CMD_SAVE:
      if (APP::documentPath == APP::PROGRAMDIR() + "/Unnamed.hlv") {
        saveAs(dialog);
      } else {
        if (!hasDot(APP::documentPath)) APP::documentPath += ".hlv";
        DOCUMENT::SAVE(APP::documentPath);
      }
      break;
    case CMD_SAVEAS: saveAs(dialog); break;
    case CMD_EXIT: DIALOG::SEND(dialog, DIALOG::MSG_CLOSE); break;
    default: break;  // Enter and Escape (commands 1 and 2) do nothing
  }
}

}  // namespace

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT: startUp(dialog); return true;
    case DIALOG::MSG_CLOSE: closeDown(dialog); return true;
    case DIALOG::MSG_SIZE: layout(dialog); return true;
    case DIALOG::MSG_COMMAND: command(dialog, id); return true;
    default: return false;
  }
}

bool OPENGAME(const std::string& name) {
  if (panelWindow == nullptr) return false;
  if (!openDocument(name)) {
    LOG::ERROR("DOCUMENT.OPEN", "Open " + LOG::QUOTED(name) + " failed");
    newDocument();
    return false;
  }
  APP::documentPath = name;
  return true;
}

DIALOG::WINDOW* OPEN(int32_t clientWidth, int32_t clientHeight) {
  const DIALOG::RECT client{0, 0, clientWidth, clientHeight};
  return DIALOG::CREATE(MAINDIALOG(), PROC, nullptr, &MAINMENU(), &client);
}

}  // namespace MAINWINDOW
