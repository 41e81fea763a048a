#include "editor/status_line.h"

#include <algorithm>
#include <cstdio>

#include "editor/live_tools.h"
#include "editor/live_view.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/record_dialog.h"
#include "editor/statistics.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "tools/particles.h"

namespace STATUSLINE {
namespace {

constexpr double SPAN = 0.5;  // seconds over which frames are counted
double spanStart = -1.0;
long framesInSpan = 0;
double rate = 0.0;

// The last ERROR line is shown until the game changes after it (an undo, a valid size, an open): its
// cause is then most likely gone, and a new error shows again.
uint64_t errorSeen = 0;       // ERRORCOUNT when the error shown now appeared
uint64_t errorRevision = 0;   // the history's revision then

bool errorStands() {
  if (LOG::LASTERROR().empty()) return false;
  if (LOG::ERRORCOUNT() != errorSeen) {
    errorSeen = LOG::ERRORCOUNT();
    errorRevision = HISTORY::REVISION();
  }
  return HISTORY::REVISION() == errorRevision;
}

// An error line as the user's message: what it says, without the log's kind, time and tag
// ("[ERROR] 03:46:00 [DOCUMENT.OPEN]: " before it).
std::string userText(const std::string& line) {
  const size_t at = line.find("]: ");
  return at == std::string::npos ? line : line.substr(at + 3);
}

// The user's messages (what the panel, the recorder, the live tools and the log said of the last
// action) go stale: each shows for MESSAGESECONDS on the status line's clock (the seconds of the
// last frame counted) from when it first appeared, and a change to the game ends it sooner. A
// message said again anew shows again.
constexpr double MESSAGESECONDS = 10.0;
double now = 0.0;  // the seconds of the last frame counted
struct Shown {
  std::string text;
  double since = 0.0;
  uint64_t revision = 0;
};
std::vector<Shown> shown;

bool fresh(const std::string& text) {
  for (Shown& s : shown)
    if (s.text == text) return now - s.since < MESSAGESECONDS && s.revision == HISTORY::REVISION();
  shown.push_back(Shown{text, now, HISTORY::REVISION()});
  return true;
}

}  // namespace

void FRAME(double seconds) {
  now = seconds;
  // A span starts at a frame and counts the frames presented after it.
  if (spanStart < 0.0 || seconds < spanStart) {
    spanStart = seconds;
    framesInSpan = 0;
    return;
  }
  ++framesInSpan;
  const double elapsed = seconds - spanStart;
  if (elapsed >= SPAN) {
    rate = static_cast<double>(framesInSpan) / elapsed;
    spanStart = seconds;
    framesInSpan = 0;
  }
}

double FPS() { return rate; }

long PARTICLECOUNT() {
  long n = 0;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
  return n;
}

std::vector<std::string> PIECES() {
  char fps[32], particles[48];
  std::snprintf(fps, sizeof fps, "%.0f fps", rate);
  std::snprintf(particles, sizeof particles, "%ld particles", PARTICLECOUNT());
  std::vector<std::string> pieces{APP::documentPath.empty() ? MAINWINDOW::GAMENAME() : APP::documentPath, fps, particles};
  std::vector<std::string> said;
  if (!LIVETOOLS::NOTICE().empty()) said.push_back(LIVETOOLS::NOTICE());
  if (!LIVEVIEW::STATUS().empty()) pieces.push_back(LIVEVIEW::STATUS());
  if (!PANEL::NOTICE().empty()) said.push_back(PANEL::NOTICE());
  if (!RECORDDIALOG::NOTICE().empty()) said.push_back(RECORDDIALOG::NOTICE());
  if (const std::string slow = STATISTICS::SLOWTOOL(); !slow.empty()) pieces.push_back(slow);
  if (errorStands()) said.push_back(userText(LOG::LASTERROR()));
  // Messages no longer said are forgotten, so that the same words said again later show again.
  std::vector<Shown> kept;
  for (const Shown& s : shown)
    if (std::find(said.begin(), said.end(), s.text) != said.end()) kept.push_back(s);
  shown.swap(kept);
  for (const std::string& text : said)
    if (fresh(text)) pieces.push_back(text);
  return pieces;
}

void RESETFORTESTS() {
  shown.clear();
  now = 0.0;
  errorSeen = 0;
  errorRevision = 0;
  spanStart = -1.0;
  framesInSpan = 0;
  rate = 0.0;
}

}  // namespace STATUSLINE
