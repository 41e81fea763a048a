#include "editor/recovery.h"

#include <system_error>

#include "editor/edit_history.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree_text.h"
#include "foundation/user_folders.h"

namespace RECOVERY {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

bool owned = false;           // the copy on disk is this run's (written, or opened by the user)
bool failureLogged = false;
double lastWrite = -1.0;      // timer seconds of the last attempt; < 0: none yet
uint64_t writtenRevision = 0;  // the history's revision the copy holds

constexpr int32_t RESULT_OPEN = 1, RESULT_DISCARD = 2;

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

bool offerProc(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t) {
  switch (message) {
    case DIALOG::MSG_INIT: return true;
    case DIALOG::MSG_COMMAND:
      // Enter and Escape decide nothing: the copy is the user's only trace of that work.
      if (id == IDC_OPENRECOVERED) DIALOG::ENDDIALOG(dialog, RESULT_OPEN);
      if (id == IDC_DISCARD) DIALOG::ENDDIALOG(dialog, RESULT_DISCARD);
      return true;
    case DIALOG::MSG_CLOSE:  // only the program closes it (a signal): the copy stays for next time
      DIALOG::ENDDIALOG(dialog, 0);
      return true;
    default: return false;
  }
}

}  // namespace

fs::path FILE() {
  const fs::path folder = USERFOLDERS::EDITORFOLDER(USERFOLDERS::STATEHOME());
  return folder.empty() ? fs::path() : folder / "recovery.hlv";
}

bool WRITE() {
  const fs::path file = FILE();
  if (!file.empty() && sameFile(file, APP::documentPath)) return false;  // the user's own file
  const bool written = !file.empty() && TREE::SAVE(file.string(), APP::document);
  if (written) {
    owned = true;
    writtenRevision = HISTORY::REVISION();
  } else if (!failureLogged) {
    failureLogged = true;
    LOG::ERROR("RECOVERY.WRITE", "Write " + LOG::QUOTED(file.empty() ? "recovery.hlv" : file.string()) + " failed");
  }
  return written;
}

void TICK(double seconds) {
  if (!HISTORY::MODIFIED()) {
    if (owned) REMOVE();
    return;
  }
  if (owned && writtenRevision == HISTORY::REVISION()) return;
  if (lastWrite >= 0.0 && seconds - lastWrite < PERIOD) return;
  lastWrite = seconds;
  WRITE();
}

void REMOVE() {
  if (!owned) return;
  owned = false;
  writtenRevision = 0;
  const fs::path file = FILE();
  if (file.empty() || sameFile(file, APP::documentPath)) return;
  std::error_code ec;
  fs::remove(file, ec);
}

bool FOUND() {
  const fs::path file = FILE();
  std::error_code ec;
  return !file.empty() && fs::is_regular_file(file, ec);
}

bool OFFER(DIALOG::WINDOW* owner, const std::function<void(const std::string&)>& open) {
  if (!FOUND()) return false;
  switch (DIALOG::MODAL(RECOVERYDIALOG(), offerProc, owner)) {
    case RESULT_OPEN:
      owned = true;  // from now on this run keeps the copy up to date, and removes it when done
      writtenRevision = 0;
      if (open) open(FILE().string());
      writtenRevision = HISTORY::REVISION();  // the copy holds what was just opened
      return true;
    case RESULT_DISCARD: {
      std::error_code ec;
      fs::remove(FILE(), ec);
      return false;
    }
    default: return false;
  }
}

void RESETFORTESTS() {
  owned = false;
  failureLogged = false;
  lastWrite = -1.0;
  writtenRevision = 0;
}

}  // namespace RECOVERY
