#include "editor/status_line.h"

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

}  // namespace

void FRAME(double seconds) {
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
  if (!LIVETOOLS::NOTICE().empty()) pieces.push_back(LIVETOOLS::NOTICE());
  if (!LIVEVIEW::STATUS().empty()) pieces.push_back(LIVEVIEW::STATUS());
  if (!PANEL::NOTICE().empty()) pieces.push_back(PANEL::NOTICE());
  if (!RECORDDIALOG::NOTICE().empty()) pieces.push_back(RECORDDIALOG::NOTICE());
  if (const std::string slow = STATISTICS::SLOWTOOL(); !slow.empty()) pieces.push_back(slow);
  if (errorStands()) pieces.push_back(userText(LOG::LASTERROR()));
  return pieces;
}

void RESETFORTESTS() {
  errorSeen = 0;
  errorRevision = 0;
  spanStart = -1.0;
  framesInSpan = 0;
  rate = 0.0;
}

}  // namespace STATUSLINE
