/*
 * Lets the user set up a recording and watch it run, and saves single pictures of the view. RUN
 * shows the settings dialog, where PROC checks the fields and leaves the accepted values in
 * chosen, and then hands those to a recorder on its own stack. While the progress dialog is modal,
 * a hook in the main window's loop calls recordSome, which steps that recorder through the pointer
 * running and ends the dialog once the file is over. RUN sets running, finishing and startedAt
 * before it opens that dialog and clears the pointers afterwards. SAVEPICTURE stands apart from
 * this and, of the variables here, touches only notice.
 */
#include "editor/record_dialog.h"

#include <GL/gl.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "editor/document.h"
#include "editor/file_chooser.h"
#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/user_folders.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "record/record_main.h"
#include "record/recorder.h"
#include "render/frame_renderer.h"

namespace RECORDDIALOG {
namespace {

using namespace RESOURCE;
namespace fs = std::filesystem;

// The position in this array is the position in the frame rate list: initSettings adds the entries
// in this order and readSettings looks the selection up here again.
constexpr int FPSCHOICES[] = {30, 50, 60};
struct SIZECHOICE {
  const char* text;
  int width, height;  // 0 x 0: the game's size; -1: typed
};
// The order matters. "Custom" has to stay last, because sizeFromNumbers falls back to the last
// entry and leaves it out of its search, and "Game size" comes first so that it wins over a fixed
// size with the same numbers.
constexpr SIZECHOICE SIZECHOICES[] = {{"Game size", 0, 0}, {"1280 x 720", 1280, 720}, {"1920 x 1080", 1920, 1080}, {"Custom", -1, -1}};
struct FORMATCHOICE {
  const char* text;
  const char* extension;  // of the default name, %04d included for a sequence
  const char* filter;     // the save chooser's type
};
// The positions are fixed by other code: formatOfFile returns them as plain numbers, and PROC
// compares with 4 for the sequence. A new or moved entry needs both changed.
const FORMATCHOICE FORMATCHOICES[] = {
    {"MP4 video (H.264, AAC)", ".mp4", "MP4 video (*.mp4)"},
    {"WebM video (VP9, Opus)", ".webm", "WebM video (*.webm)"},
    {"Animated GIF", ".gif", "Animated GIF (*.gif)"},
    {"PNG picture (the last frame)", ".png", "PNG picture (*.png)"},
    {"PNG sequence (one per frame)", "-%04d.png", "PNG sequence (*.png)"},
};

std::string notice;
// Written only by readSettings, and only once every check has passed, so RUN and the progress text
// never see half-read settings.
RECORD::OPTIONS chosen;  // what the settings dialog gave
// Points at RUN's local recorder while the progress dialog is up and is null otherwise; recordSome
// and showProgress do nothing on null.
RECORD::Recorder* running = nullptr;
std::chrono::steady_clock::time_point startedAt;

int32_t gameWidth() { return TREE::GETINT(APP::document, "width"); }
int32_t gameHeight() { return TREE::GETINT(APP::document, "hight"); }

// Takes the part from the last dot on, so the sequence's "-%04d.png" gives "*.png" just as the
// single picture does.
std::string patternOf(int format) {
  const std::string p = FORMATCHOICES[format].extension;
  return "*" + p.substr(p.rfind('.'));
}

// The chooser's filter is a name and a pattern, each ended by a NUL, with one more NUL closing the
// list: "Animated GIF (*.gif)", NUL, "*.gif", NUL, NUL. The NULs are appended as single characters
// because a string literal would end at the first one.
std::string filterOf(int format) {
  return std::string(FORMATCHOICES[format].filter) + '\0' + patternOf(format) + '\0' + '\0';
}

// The file name with the chosen format's ending in place of the one it had.
std::string withFormat(const std::string& file, int format) {
  fs::path path(file);
  std::string stem = path.stem().string();
  const size_t number = stem.find('%');
  // A sequence's number pattern goes together with the dashes or underscores before it, so that
  // switching formats back and forth does not pile them up: "run-%04d.png" has the stem
  // "run-%04d", is cut to "run-" and then "run", and becomes "run.mp4" for format 0.
  if (number != std::string::npos) {
    stem.erase(number);
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '_')) stem.pop_back();
  }
  return (path.parent_path() / (stem + FORMATCHOICES[format].extension)).string();
}

// Beside the game (or in the working folder for a game without a file), named after game and level.
std::string defaultFile(const std::string& level, int format) {
  const fs::path game(APP::documentPath);
  const fs::path folder = APP::documentPath.empty() ? fs::current_path() : game.parent_path();
  const std::string stem = APP::documentPath.empty() ? "recording" : game.stem().string();
  // The ".mp4" is there to be replaced: withFormat drops the last extension, and without it a
  // level called "1.5" would lose its ".5".
  return withFormat((folder / (stem + "-" + level + ".mp4")).string(), format);
}

void showSize(DIALOG::WINDOW* dialog) {
  const int32_t i = DIALOG::GETSELECTION(dialog, IDC_RECSIZE);
  // "Custom" (width -1) and no selection leave the numbers in the fields as they are.
  if (i < 0 || i >= static_cast<int32_t>(std::size(SIZECHOICES)) || SIZECHOICES[i].width < 0) return;
  const bool game = SIZECHOICES[i].width == 0;
  DIALOG::SETTEXT(dialog, IDC_RECWIDTH, std::to_string(game ? gameWidth() : SIZECHOICES[i].width));
  DIALOG::SETTEXT(dialog, IDC_RECHEIGHT, std::to_string(game ? gameHeight() : SIZECHOICES[i].height));
}

// The Size list follows the numbers typed: the choice they make, else "Custom".
void sizeFromNumbers(DIALOG::WINDOW* dialog) {
  // Read loosely, since this only picks a list entry while the user is still typing: an empty
  // field counts as 0. The strict check is readSettings' through whole().
  const long width = std::strtol(DIALOG::GETTEXT(dialog, IDC_RECWIDTH).c_str(), nullptr, 10);
  const long height = std::strtol(DIALOG::GETTEXT(dialog, IDC_RECHEIGHT).c_str(), nullptr, 10);
  int32_t choice = static_cast<int32_t>(std::size(SIZECHOICES)) - 1;
  // Stops before "Custom", whose -1 is a mark and not a size. The first match wins, so in a 1280 x
  // 720 game those numbers show as "Game size".
  for (int32_t i = 0; i + 1 < static_cast<int32_t>(std::size(SIZECHOICES)); ++i) {
    const bool game = SIZECHOICES[i].width == 0;
    if (width == (game ? gameWidth() : SIZECHOICES[i].width) && height == (game ? gameHeight() : SIZECHOICES[i].height)) {
      choice = i;
      break;
    }
  }
  // Set only on a real change, so typing a further digit that keeps the same choice leaves the
  // list alone.
  if (DIALOG::GETSELECTION(dialog, IDC_RECSIZE) != choice) DIALOG::SETSELECTION(dialog, IDC_RECSIZE, choice);
}

// The Format choice of a file name's extension; -1 when it names none the recorder makes.
int32_t formatOfFile(const std::string& file) {
  // The numbers are positions in FORMATCHOICES.
  switch (RECORD::FORMATOF(file)) {
    case RECORD::FORMAT::MP4: return 0;
    case RECORD::FORMAT::WEBM: return 1;
    case RECORD::FORMAT::GIF: return 2;
    case RECORD::FORMAT::PNG: return 3;
    case RECORD::FORMAT::PNGSEQUENCE: return 4;
    default: return -1;
  }
}

// The Format follows the file's extension.
void formatFromFile(DIALOG::WINDOW* dialog) {
  const int32_t format = formatOfFile(DIALOG::GETTEXT(dialog, IDC_RECFILE));
  // A name with no known extension, such as one half typed, keeps the format chosen before.
  if (format >= 0 && DIALOG::GETSELECTION(dialog, IDC_RECFORMAT) != format) DIALOG::SETSELECTION(dialog, IDC_RECFORMAT, format);
}

// The dialog's fields as last given for a game (by its file), for the rest of the session.
struct KEPT {
  // Kept as the text typed, not as parsed values, so that the fields come back exactly as they
  // were; fps, size and format are list positions.
  std::string level, start, seconds, width, height, seed, file;
  int32_t fps = 0, size = 0, format = 0;
};
// Keyed by the document's path, so games that have no file yet share the one entry under "".
std::map<std::string, KEPT> kept;

void keepSettings(DIALOG::WINDOW* dialog) {
  KEPT k;
  k.level = DIALOG::GETTEXT(dialog, IDC_RECLEVEL);
  k.start = DIALOG::GETTEXT(dialog, IDC_RECSTART);
  k.seconds = DIALOG::GETTEXT(dialog, IDC_RECSECONDS);
  k.width = DIALOG::GETTEXT(dialog, IDC_RECWIDTH);
  k.height = DIALOG::GETTEXT(dialog, IDC_RECHEIGHT);
  k.seed = DIALOG::GETTEXT(dialog, IDC_RECSEED);
  k.file = DIALOG::GETTEXT(dialog, IDC_RECFILE);
  k.fps = DIALOG::GETSELECTION(dialog, IDC_RECFPS);
  k.size = DIALOG::GETSELECTION(dialog, IDC_RECSIZE);
  k.format = DIALOG::GETSELECTION(dialog, IDC_RECFORMAT);
  kept[APP::documentPath] = k;
}

// Works on lists that are already filled, so initSettings calls it last, over its own defaults. A
// game with nothing kept keeps those defaults.
void restoreSettings(DIALOG::WINDOW* dialog) {
  const auto it = kept.find(APP::documentPath);
  if (it == kept.end()) return;
  const KEPT& k = it->second;
  const std::vector<std::string> levels = DOCUMENT::LEVELS();
  // The level is looked up by name because levels may have been added or removed since. The
  // position found is also the list's, as initSettings adds the levels in this same order; a level
  // that is gone leaves the default selected.
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] == k.level) DIALOG::SETSELECTION(dialog, IDC_RECLEVEL, static_cast<int32_t>(i));
  DIALOG::SETTEXT(dialog, IDC_RECSTART, k.start);
  DIALOG::SETTEXT(dialog, IDC_RECSECONDS, k.seconds);
  DIALOG::SETSELECTION(dialog, IDC_RECFPS, k.fps);
  DIALOG::SETTEXT(dialog, IDC_RECWIDTH, k.width);
  DIALOG::SETTEXT(dialog, IDC_RECHEIGHT, k.height);
  DIALOG::SETSELECTION(dialog, IDC_RECSIZE, k.size);
  DIALOG::SETSELECTION(dialog, IDC_RECFORMAT, k.format);
  DIALOG::SETTEXT(dialog, IDC_RECSEED, k.seed);
  DIALOG::SETTEXT(dialog, IDC_RECFILE, k.file);
}

// The whole text has to be a number: "2.5" passes, "2.5s" and "" do not. The range is not looked
// at, and out is written even when the answer is false.
bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

bool whole(const std::string& text, long long& out) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would turn a good number down.
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno == 0;
}

// The dialog's names for the options in the recorder's one check.
const RECORD::OPTIONNAMES DIALOGNAMES{"The file", "The start", "The length", "The frame rate", "The size"};

// The settings as typed; "" when they hold, else what is wrong.
std::string readSettings(DIALOG::WINDOW* dialog) {
  // Filled in a local first and copied to chosen at the end, so a refused attempt leaves the
  // earlier settings whole.
  RECORD::OPTIONS options;
  options.level = DIALOG::GETTEXT(dialog, IDC_RECLEVEL);
  // Only text that is no number is refused here; "-1" gets through and goes on to CHECKOPTIONS
  // with the rest.
  if (!number(DIALOG::GETTEXT(dialog, IDC_RECSTART), options.start)) return "The start must be 0 seconds or more.";
  if (!number(DIALOG::GETTEXT(dialog, IDC_RECSECONDS), options.seconds)) return "The length must be more than 0 seconds.";
  const int32_t fps = DIALOG::GETSELECTION(dialog, IDC_RECFPS);
  // Without a valid selection the first rate, 30, is taken.
  options.fps = FPSCHOICES[fps >= 0 && fps < static_cast<int32_t>(std::size(FPSCHOICES)) ? fps : 0];
  long long width = 0, height = 0;
  if (!whole(DIALOG::GETTEXT(dialog, IDC_RECWIDTH), width) || !whole(DIALOG::GETTEXT(dialog, IDC_RECHEIGHT), height))
    return "The size must be two whole numbers of pixels.";
  options.width = width;
  options.height = height;
  options.sized = true;
  long long seed = 0;
  // The seed is read as 64 bits so that 4294967296 is still seen as too large; after this test the
  // cast to 32 bits loses nothing.
  if (!whole(DIALOG::GETTEXT(dialog, IDC_RECSEED), seed) || seed < 0 || seed > 4294967295LL)
    return "The seed must be a whole number from 0 to 4294967295.";
  options.seed = static_cast<uint32_t>(seed);
  options.output = DIALOG::GETTEXT(dialog, IDC_RECFILE);
  // A name without an extension gets the Format's, as Save As gives a game its ".hlv".
  if (!options.output.empty() && fs::path(options.output).extension().empty()) {
    // "shots/run" becomes "shots/run.mp4" for format 0. The max stands in for a missing selection,
    // as a negative one would index outside FORMATCHOICES.
    options.output = withFormat(options.output, std::max(0, DIALOG::GETSELECTION(dialog, IDC_RECFORMAT)));
    // Shown in the field as well, so that the dialog and the settings kept by keepSettings name
    // the file really written.
    DIALOG::SETTEXT(dialog, IDC_RECFILE, options.output);
  }
  if (const std::string problem = RECORD::CHECKOPTIONS(options, DIALOGNAMES); !problem.empty()) {
    std::string sentence = problem + ".";
    // The problem is not empty here, so there is a first character. toupper is defined only for
    // unsigned char values and EOF, hence the inner cast.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence;
  }
  chosen = options;
  return "";
}

void initSettings(DIALOG::WINDOW* dialog) {
  // Starts on the level selected in the panel, if there is a panel and the document has that
  // level; otherwise the recorder's own choice is taken.
  std::string current = PANEL::window != nullptr ? DIALOG::GETTEXT(PANEL::window, IDC_LEVELS) : "";
  if (DOCUMENT::FINDLEVEL(current) == nullptr) current = RECORD::LEVELFOR("", RECORD::DOCUMENTGAME());
  for (const std::string& level : DOCUMENT::LEVELS()) {
    const int32_t at = DIALOG::ADDENTRY(dialog, IDC_RECLEVEL, level);
    if (level == current) DIALOG::SETSELECTION(dialog, IDC_RECLEVEL, at);
  }
  // A GIF's delays are whole hundredths and under 2 play slowly: above 50 fps it shows 50 a second.
  for (int fps : FPSCHOICES) DIALOG::ADDENTRY(dialog, IDC_RECFPS, fps > 50 ? std::to_string(fps) + " (a GIF: 50)" : std::to_string(fps));
  DIALOG::SETSELECTION(dialog, IDC_RECFPS, 0);
  for (const SIZECHOICE& size : SIZECHOICES) {
    const std::string text = size.width == 0 ? std::string(size.text) + " (" + std::to_string(gameWidth()) + " x " +
                                                   std::to_string(gameHeight()) + ")"
                                             : size.text;
    DIALOG::ADDENTRY(dialog, IDC_RECSIZE, text);
  }
  DIALOG::SETSELECTION(dialog, IDC_RECSIZE, 0);
  // Puts the game's size into the number fields, which have nothing in them until now.
  showSize(dialog);
  for (const FORMATCHOICE& format : FORMATCHOICES) DIALOG::ADDENTRY(dialog, IDC_RECFORMAT, format.text);
  DIALOG::SETSELECTION(dialog, IDC_RECFORMAT, 0);
  DIALOG::SETTEXT(dialog, IDC_RECSEED, std::to_string(SIMRANDOM::SEED()));
  DIALOG::SETTEXT(dialog, IDC_RECFILE, defaultFile(current.empty() ? "level" : current, 0));
  restoreSettings(dialog);
}

// The file the recording would replace, if one is there: the sequence's first picture for a sequence.
std::string replaced(const std::string& output) {
  const std::string first =
      RECORD::FORMATOF(output) == RECORD::FORMAT::PNGSEQUENCE ? RECORD::SEQUENCENAME(output, 1) : output;
  std::error_code ec;
  // With the error code, a path that cannot be looked up counts as no file and raises no
  // exception.
  return fs::exists(first, ec) ? first : "";
}

// Reckoned on the whole work (the frames before the start and a GIF's finish included), from the
// first pass on.
std::string secondsLeft(int64_t done, int64_t work) {
  // Nothing done yet gives no rate to reckon with, and would divide by zero below.
  if (done <= 0) return "";
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
  char text[64];
  // The remaining work at the pace so far: 100 of 400 done in 10 s gives 10 * 300 / 100 = 30 s.
  // Rounded up, so it does not read 0 while work remains.
  std::snprintf(text, sizeof text, "About %.0f s left", std::ceil(elapsed * static_cast<double>(work - done) / static_cast<double>(done)));
  return text;
}

bool finishing = false;  // the frames are done and the encoder's thread finishes the file

void showProgress(DIALOG::WINDOW* dialog) {
  if (running == nullptr) return;
  DIALOG::SETTEXT(dialog, IDC_RECFRAME,
                  "Frame " + std::to_string(running->FRAME()) + " of " + std::to_string(running->FRAMES()) + " to " +
                      fs::path(chosen.output).filename().string() + (finishing ? ", finishing" : ""));
  DIALOG::SETTEXT(dialog, IDC_RECLEFT, secondsLeft(running->WORKDONE(), running->WORK()));
}

// The progress dialog's results. RESULT_DONE says only that the encoder is over, well or badly;
// RUN learns which from WAIT and treats any other result as a cancel.
constexpr int32_t RESULT_DONE = 1, RESULT_CANCELLED = 2;
DIALOG::WINDOW* progressDialog = nullptr;

// Between two of the editor's frames: recorded frames for about a tenth of a second, so the window
// keeps answering (and Cancel is heard) however slow a frame is. The finish runs on the encoder's
// thread meanwhile: the dialog stays open, counting it, until it is over.
void recordSome() {
  // The hook also runs on passes where the dialog is not open yet or has just been closed, by
  // Cancel for example; no frame is recorded then.
  if (running == nullptr || !DIALOG::ISWINDOW(progressDialog)) return;
  if (!finishing) {
    // The time is checked between frames, never within one: frames of 10 ms give about ten a pass,
    // while a frame of 300 ms holds that pass for its full length.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    bool more = true;
    while (more && std::chrono::steady_clock::now() < until) more = running->STEP();
    if (!more) {
      // Reached once: finishing, set right after, keeps later passes from calling STEP or CLOSE
      // again.
      running->CLOSE();
      finishing = true;
    }
  }
  showProgress(progressDialog);
  if (finishing && running->ENDED(0.0)) DIALOG::ENDDIALOG(progressDialog, RESULT_DONE);
}

}  // namespace

const std::string& NOTICE() { return notice; }

fs::path PICTUREFILE(const fs::path& folder, const std::string& stem, const std::string& stamp) {
  fs::path file = folder / (stem + "-" + stamp + ".png");
  std::error_code ec;
  // Asks about the entry itself and not what it points to, so a symbolic link whose target is gone
  // still counts as a taken name. If the lookup fails, the name at hand is returned.
  for (int n = 2; fs::exists(fs::symlink_status(file, ec)); ++n) file = folder / (stem + "-" + stamp + "-" + std::to_string(n) + ".png");
  return file;
}

std::string SAVEPICTURE(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return "";
  // Four bytes a pixel: 1920 x 1080 takes 8294400. The cast comes first so that the product is
  // reckoned in size_t and not in int.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // A back buffer's content is undefined after a swap, so the call belongs after the view is drawn
  // and before the buffers are swapped, with the GL context current.
  glReadBuffer(GL_BACK);
  // Rows without padding, which the buffer's size counts on. With an alignment of 8 left set
  // elsewhere, an odd width would add 4 bytes to a row and the read would run past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path game(APP::documentPath);
  // Beside the game; an untitled game's pictures go to the user's pictures folder.
  fs::path folder = game.parent_path();
  if (APP::documentPath.empty()) {
    folder = USERFOLDERS::PICTURESHOME();
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  const std::string file =
      PICTUREFILE(folder, APP::documentPath.empty() ? std::string("picture") : game.stem().string(), stamp).string();
  // The picture is written as a recording of a single frame, by the same encoder the videos use.
  RECORD::Encoder writer;
  RECORD::ENCODERSETTINGS settings;
  settings.path = file;
  settings.format = RECORD::FORMAT::PNG;
  settings.width = width;
  settings.height = height;
  settings.fps = 1;
  std::string error;
  if (!writer.OPEN(settings, error)) {
    LOG::ERROR("RECORD", "Picture not saved: " + error);
    return "";
  }
  writer.FRAME(std::move(pixels));
  // A write can still fail here after OPEN went well, so the notice is set only below this point
  // and an earlier one stands after a failure.
  if (!writer.FINISH(error)) {
    LOG::ERROR("RECORD", "Picture not saved: " + error);
    return "";
  }
  LOG::INFO("RECORD", "Saved the view's picture to " + file);
  notice = "Saved " + file;
  return file;
}

// Ends with 1 to record and 0 to leave it; RUN goes on only with 1. The size list and the number
// fields follow each other, as do the format list and the file name.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT: initSettings(dialog); return true;
    case DIALOG::MSG_CLOSE: DIALOG::ENDDIALOG(dialog, 0); return true;
    case DIALOG::MSG_COMMAND:
      if (id == IDC_RECSIZE && code == DIALOG::NOTIFY_SELCHANGE) showSize(dialog);
      if ((id == IDC_RECWIDTH || id == IDC_RECHEIGHT) && code == DIALOG::NOTIFY_CHANGE) sizeFromNumbers(dialog);
      if (id == IDC_RECFILE && code == DIALOG::NOTIFY_CHANGE) formatFromFile(dialog);
      if (id == IDC_RECFORMAT && code == DIALOG::NOTIFY_SELCHANGE)
        DIALOG::SETTEXT(dialog, IDC_RECFILE, withFormat(DIALOG::GETTEXT(dialog, IDC_RECFILE), DIALOG::GETSELECTION(dialog, IDC_RECFORMAT)));
      if (id == IDC_RECCHOOSE && code == DIALOG::NOTIFY_CLICKED) {
        const int32_t format = std::max(0, DIALOG::GETSELECTION(dialog, IDC_RECFORMAT));
        const std::string file = FILECHOOSER::SAVEDIALOG(dialog, filterOf(format), "Record To");
        // For a sequence a chosen "run.png" would name one picture, so it becomes "run-%04d.png".
        // Other formats take the chosen name as it is.
        if (!file.empty()) DIALOG::SETTEXT(dialog, IDC_RECFILE, format == 4 ? withFormat(file, format) : file);
      }
      if (id == DIALOG::IDOK && (code == DIALOG::NOTIFY_CLICKED || code == DIALOG::NOTIFY_MENU)) {
        const std::string problem = readSettings(dialog);
        if (!problem.empty()) {
          MESSAGEBOX::ASK(dialog, problem, {"OK"});
          return true;
        }
        // Kept before the question about replacing, so the fields are remembered even when the
        // user then gives up.
        keepSettings(dialog);
        const std::string old = replaced(chosen.output);
        // The answer is the button's position, 0 being "Replace"; any other leaves the settings
        // dialog open to pick another name.
        if (old.empty() || MESSAGEBOX::ASK(dialog, "Replace " + fs::path(old).filename().string() + "?", {"Replace", "Cancel"}) == 0)
          DIALOG::ENDDIALOG(dialog, 1);
      }
      if (id == DIALOG::IDCANCEL) DIALOG::ENDDIALOG(dialog, 0);
      return true;
    default: return false;
  }
}

// Ends the dialog only for a cancel; the normal end comes from recordSome. The recorder is not
// touched here: RUN cancels it once the modal call is back.
bool PROGRESSPROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT:
      progressDialog = dialog;
      showProgress(dialog);
      return true;
    case DIALOG::MSG_CLOSE: DIALOG::ENDDIALOG(dialog, RESULT_CANCELLED); return true;
    case DIALOG::MSG_COMMAND:
      if (id == DIALOG::IDCANCEL) DIALOG::ENDDIALOG(dialog, RESULT_CANCELLED);
      return true;
    default: return false;
  }
}

void RUN(DIALOG::WINDOW* owner) {
  if (DOCUMENT::LEVELS().empty()) {
    MESSAGEBOX::ASK(owner, "The game has no level to record.", {"OK"});
    return;
  }
  if (DIALOG::MODAL(RECORDSETTINGSDIALOG(), PROC, owner) != 1) return;

  // Read before LIVEVIEW::PAUSE and the recorder change the clock, to be given back at the end.
  const bool wasPaused = SIMCLOCK::PAUSED();
  const double speed = SIMCLOCK::SPEED();
  LIVEVIEW::PAUSE();
  RECORD::Recorder recorder;
  std::string error;
  if (!recorder.BEGIN(chosen, RECORD::DOCUMENTGAME(), error)) {
    LOG::ERROR("RECORD", error);
    MESSAGEBOX::ASK(owner, "Cannot record: " + error, {"OK"});
    // The recording never started, so the view just goes on if it was running before, without the
    // restart that follows a recording.
    if (!wasPaused) LIVEVIEW::RESUME();
    return;
  }
  LOG::INFO("RECORD", "Recording level \"" + recorder.level() + "\" to " + chosen.output);
  // Set before the dialog opens, because its first message already shows the progress and the hook
  // steps the recorder from the next pass on.
  running = &recorder;
  finishing = false;
  startedAt = std::chrono::steady_clock::now();
  // The recorder runs at the end of every pass of the loop while the progress dialog is open.
  std::function<void()> previousHook = MAINWINDOW::passHook;
  // The earlier hook is captured by value and still called on each pass, so whatever it does goes
  // on during a recording.
  MAINWINDOW::passHook = [previousHook] {
    recordSome();
    if (previousHook) previousHook();
  };
  const int32_t result = DIALOG::MODAL(RECORDPROGRESSDIALOG(), PROGRESSPROC, owner);
  // Taken out before running is cleared and before the recorder goes out of scope, so no later
  // pass can reach it.
  MAINWINDOW::passHook = previousHook;
  progressDialog = nullptr;
  running = nullptr;

  finishing = false;
  if (result == RESULT_DONE) {
    if (recorder.WAIT(error)) {
      notice = "Recorded " + chosen.output;
      LOG::INFO("RECORD", "recorded " + std::to_string(recorder.FRAMES()) + " frames of level \"" + recorder.level() +
                              "\" to " + chosen.output);
    } else {
      LOG::ERROR("RECORD", error);
      MESSAGEBOX::ASK(owner, "The recording failed: " + error, {"OK"});
    }
  } else {
    // Also taken when the dialog ended with neither result, so a recorder is never left
    // unfinished.
    recorder.CANCEL();
    notice = "Recording cancelled";
    LOG::INFO("RECORD", "Recording to " + chosen.output + " cancelled");
  }
  // The recorder left the clock running at 1x: the live view gets its pause and speed back, and its
  // level from the start with its song, as Restart gives it.
  if (wasPaused) LIVEVIEW::PAUSE();
  LIVEVIEW::SETSPEED(speed);
  LIVEVIEW::RESTART();
}

}  // namespace RECORDDIALOG
