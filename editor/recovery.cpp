#include "editor/recovery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

#include "editor/crash_guard.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/tree_text.h"
#include "foundation/user_folders.h"
#include "platform/sys_file.h"

namespace RECOVERY {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

constexpr int32_t RESULT_OPEN = 1, RESULT_DISCARD = 2;

// A copy with its note, locked through noteFd while this editor holds it.
struct HELD {
  fs::path copy, note;
  SYSFILE::FD noteFd = SYSFILE::NONE;
};

HELD own;                      // this editor's copy; noteFd NONE until the first need
HELD recovered;                // a copy opened with Open Recovered, kept until ours holds its work
bool copyOnDisk = false;       // own.copy was written by this editor and is there
std::string prepared;          // the copy's bytes for the document as it is now
bool preparedWanted = false;   // the document is modified (a copy is wanted)
uint64_t preparedRevision = UINT64_MAX;
uint64_t writtenRevision = UINT64_MAX;    // the revision the copy on disk holds
uint64_t attemptedRevision = UINT64_MAX;  // the revision of the last write attempt
double lastAttempt = -1.0;     // timer seconds of the last attempt; < 0: none yet
std::string notedGame;         // the game path the note holds

// One offer: what the dialog shows.
struct FOUNDCOPY {
  HELD held;
  std::string game;   // the game's file name ("" when the note does not say)
  std::string crash;  // the tool and message when its editor crashed, or "" ; "-" crashed in no tool
  std::string stopped;  // how a tool held up or ended its editor, as the offer says it; "" for none
  fs::file_time_type changed;
};
const FOUNDCOPY* offered = nullptr;

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

fs::path folder() { return USERFOLDERS::EDITORFOLDER(USERFOLDERS::STATEHOME()); }

fs::path noteOf(const fs::path& copy) {
  fs::path note = copy;
  return note.replace_extension(".lock");
}

fs::path tempOf(const fs::path& copy) { return fs::path(copy) += ".tmp"; }

// Lets a held copy go: its files are removed first when asked, then the lock.
void release(HELD& held, bool removeFiles) {
  if (removeFiles) {
    std::error_code ec;
    if (!held.copy.empty()) fs::remove(held.copy, ec);
    if (!held.note.empty() && held.noteFd != SYSFILE::NONE) fs::remove(held.note, ec);
  }
  SYSFILE::CLOSE(held.noteFd);
  held = HELD{};
}

// This editor's note, made and locked on first need. The name is new: a number is taken that no
// note or copy in the folder has, so no copy of another editor, running or not, is ever touched.
bool ensureOwn() {
  if (own.noteFd != SYSFILE::NONE) return true;
  const fs::path dir = folder();
  if (dir.empty()) return false;
  for (int n = 1; n < 10000; ++n) {
    const fs::path copy = dir / ("recovery-" + std::to_string(SYSFILE::PROCESSID()) + "-" + std::to_string(n) + ".hlv");
    std::error_code ec;
    if (fs::exists(copy, ec)) continue;
    const fs::path note = noteOf(copy);
    bool existed = false;
    const SYSFILE::FD fd = SYSFILE::OPEN(note, true, &existed);
    if (fd == SYSFILE::NONE) {
      if (existed) continue;
      return false;
    }
    if (!SYSFILE::LOCK(fd, false)) {
      SYSFILE::CLOSE(fd);
      continue;
    }
    own = HELD{copy, note, fd};
    notedGame.clear();
    copyOnDisk = false;
    return true;
  }
  return false;
}

// The note says which game the copy is of (read by the next start's offer): its file, or the name
// it is shown by while it has none ("Untitled").
void noteGame() {
  const std::string game = APP::documentPath.empty() ? MAINWINDOW::GAMENAME() : APP::documentPath;
  if (own.noteFd == SYSFILE::NONE || notedGame == game) return;
  if (SYSFILE::REPLACE(own.noteFd, "game " + game + "\n")) notedGame = game;
}

// The document's tree text as a save writes it.
bool treeText(std::string& out) {
  return FILES::TOTEXT([](std::FILE* memory) { return TREE::WRITE(memory, APP::document, 0); }, out);
}

void prepare() {
  preparedRevision = HISTORY::REVISION();
  preparedWanted = HISTORY::MODIFIED() && ensureOwn() && !sameFile(own.copy, PATHTEXT::PATH(APP::documentPath)) &&
                   treeText(prepared);
  if (own.noteFd == SYSFILE::NONE) {
    CRASHGUARD::FORGET();
    return;
  }
  noteGame();
  CRASHGUARD::PREPARE(PATHTEXT::UTF8(own.copy), PATHTEXT::UTF8(tempOf(own.copy)), own.noteFd,
                      preparedWanted ? &prepared : nullptr);
}

bool writeFile(const fs::path& file, const std::string& bytes) {
  return FILES::REPLACE(PATHTEXT::UTF8(file), [&](std::FILE* out) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
}

// Every copy of no running editor, each locked now, newest first.
std::vector<FOUNDCOPY> freeCopies() {
  std::vector<FOUNDCOPY> found;
  const fs::path dir = folder();
  std::error_code ec;
  if (dir.empty()) return found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    const fs::path copy = entry.path();
    const std::string name = copy.filename().string();
    if (copy.extension() != ".hlv" || name.rfind("recovery", 0) != 0 || !entry.is_regular_file(ec)) continue;
    if (copy == own.copy || copy == recovered.copy) continue;
    const fs::path note = noteOf(copy);
    const SYSFILE::FD fd = SYSFILE::OPEN(note);
    if (fd == SYSFILE::NONE) continue;
    // Locked: its editor runs (or offers it right now). Removed and made anew since we opened it,
    // or the copy gone meanwhile: its editor just let it go.
    if (!SYSFILE::LOCK(fd, false) || !SYSFILE::NAMES(fd, note) || !fs::is_regular_file(copy, ec)) {
      SYSFILE::CLOSE(fd);
      continue;
    }
    FOUNDCOPY c;
    c.held = HELD{copy, note, fd};
    c.changed = fs::last_write_time(copy, ec);
    const std::string text = SYSFILE::READ(fd, 65536);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.rfind("game ", 0) == 0) c.game = PATHTEXT::UTF8(PATHTEXT::PATH(line.substr(5)).filename());
      const std::string crash = CRASHGUARD::NOTEKEY;
      if (line == crash) c.crash = "-";
      if (line.rfind(crash + " ", 0) == 0) {
        const std::string rest = line.substr(crash.size() + 1);
        const size_t tab = rest.find('\t');
        c.crash = tab == std::string::npos ? rest : rest.substr(0, tab) + " (message " + rest.substr(tab + 1) + ")";
      }
      // A tool that did not answer, or ended the editor with exit(): the last such line says how.
      for (const std::string key : {CRASHGUARD::HANGKEY, CRASHGUARD::EXITKEY}) {
        if (line.rfind(key + " ", 0) != 0) continue;
        const std::string rest = line.substr(key.size() + 1);
        const size_t tab = rest.find('\t');
        const std::string tool = rest.substr(0, tab);
        const std::string message = tab == std::string::npos ? "" : rest.substr(tab + 1);
        c.stopped = key == CRASHGUARD::HANGKEY
                        ? "That run stopped: " + tool + " did not answer message " + message + "."
                        : "That run was ended by " + tool + " (exit() in message " + message + ").";
      }
    }
    found.push_back(std::move(c));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const FOUNDCOPY& a, const FOUNDCOPY& b) { return a.changed > b.changed; });
  return found;
}

std::string timeText(fs::file_time_type when) {
  const auto system = std::chrono::time_point_cast<std::chrono::seconds>(
      when - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  const std::time_t t = std::chrono::system_clock::to_time_t(system);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string gameLine(const FOUNDCOPY& c) {
  return (c.game.empty() ? std::string("A game") : c.game) + ", last changed " + timeText(c.changed);
}

std::string crashLine(const FOUNDCOPY& c) {
  if (c.crash.empty()) return c.stopped;
  if (c.crash == "-") return "That run crashed.";
  return "That run crashed in the tool " + c.crash + ".";
}

bool offerProc(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t) {
  switch (message) {
    case DIALOG::MSG_INIT:
      if (offered != nullptr) {
        DIALOG::SETTEXT(dialog, IDC_RECOVERYGAME, gameLine(*offered));
        DIALOG::SETTEXT(dialog, IDC_RECOVERYCRASH, crashLine(*offered));
      }
      return true;
    case DIALOG::MSG_COMMAND:
      // Enter and Escape decide nothing: the copy is the user's only trace of that work.
      if (id == IDC_OPENRECOVERED) DIALOG::ENDDIALOG(dialog, RESULT_OPEN);
      if (id == IDC_DISCARD) DIALOG::ENDDIALOG(dialog, RESULT_DISCARD);
      return true;
    case DIALOG::MSG_CLOSE:  // Alt+F4 or a signal: no answer, the copy stays for next time
      DIALOG::ENDDIALOG(dialog, 0);
      return true;
    default: return false;
  }
}

}  // namespace

fs::path FILE() { return ensureOwn() ? own.copy : fs::path(); }

void CHANGED() { prepare(); }

bool WRITE() {
  if (preparedRevision != HISTORY::REVISION()) prepare();
  attemptedRevision = HISTORY::REVISION();
  if (!HISTORY::MODIFIED()) return false;  // nothing to keep
  if (own.noteFd != SYSFILE::NONE && sameFile(own.copy, PATHTEXT::PATH(APP::documentPath))) return false;  // the user's own file
  const bool written = preparedWanted && writeFile(own.copy, prepared);
  if (written) {
    copyOnDisk = true;
    writtenRevision = preparedRevision;
    release(recovered, true);  // its work is in our copy now
  } else {
    const std::string name = own.copy.empty() ? "recovery copy" : PATHTEXT::UTF8(own.copy);
    LOG::ERROR("RECOVERY.WRITE", "Write " + LOG::QUOTED(name) + " failed");
  }
  return written;
}

void TICK(double seconds) {
  if (!HISTORY::MODIFIED()) {
    if (copyOnDisk) REMOVE();
    return;
  }
  const uint64_t revision = HISTORY::REVISION();
  if (copyOnDisk && writtenRevision == revision) return;
  if (attemptedRevision == revision) return;  // failed and logged; the next change tries again
  if (lastAttempt >= 0.0 && seconds - lastAttempt < DELAY && seconds >= lastAttempt) return;
  lastAttempt = seconds;
  WRITE();
}

void REMOVE() {
  release(recovered, true);
  if (copyOnDisk && !sameFile(own.copy, PATHTEXT::PATH(APP::documentPath))) {
    std::error_code ec;
    fs::remove(own.copy, ec);
  }
  copyOnDisk = false;
  writtenRevision = attemptedRevision = UINT64_MAX;
  if (own.noteFd != SYSFILE::NONE) prepare();  // a crash now has nothing to write
}

void CLOSE(bool keep) {
  if (keep) {
    WRITE();
    CRASHGUARD::FORGET();
    release(recovered, copyOnDisk);
    if (!copyOnDisk && own.noteFd != SYSFILE::NONE) {
      std::error_code ec;
      fs::remove(own.note, ec);  // nothing was kept: no note either
    }
    release(own, false);
  } else {
    REMOVE();
    CRASHGUARD::FORGET();
    // The copy went with REMOVE (unless it is the user's own file): only the note is left.
    std::error_code ec;
    if (own.noteFd != SYSFILE::NONE) fs::remove(own.note, ec);
    release(own, false);
  }
  copyOnDisk = false;
  preparedRevision = writtenRevision = attemptedRevision = UINT64_MAX;
  preparedWanted = false;
  lastAttempt = -1.0;
}

bool OFFER(DIALOG::WINDOW* owner, const std::function<bool(const std::string&, const std::string&)>& open) {
  std::vector<FOUNDCOPY> copies = freeCopies();
  bool opened = false;
  for (FOUNDCOPY& c : copies) {
    if (opened || !DIALOG::ISWINDOW(owner)) {
      release(c.held, false);
      continue;
    }
    const std::string crash = crashLine(c);
    LOG::INFO("RECOVERY.OFFER", "Offer " + LOG::QUOTED(PATHTEXT::UTF8(c.held.copy)) + ": " + gameLine(c) +
                                    (crash.empty() ? "" : ". " + crash));
    offered = &c;
    const int32_t answer = DIALOG::MODAL(RECOVERYDIALOG(), offerProc, owner);
    offered = nullptr;
    switch (answer) {
      case RESULT_OPEN:
        if (!open || !open(PATHTEXT::UTF8(c.held.copy), c.game)) {
          release(c.held, false);  // not opened (a damaged copy the user let be): it stays
          break;
        }
        // Kept, locked, until this editor's own copy holds the work (or it is saved).
        release(recovered, false);
        recovered = c.held;
        c.held = HELD{};
        opened = true;
        break;
      case RESULT_DISCARD: release(c.held, true); break;
      default: release(c.held, false); break;
    }
  }
  return opened;
}

void RESETFORTESTS() {
  CRASHGUARD::FORGET();
  release(recovered, false);
  release(own, false);
  copyOnDisk = false;
  prepared.clear();
  preparedWanted = false;
  preparedRevision = writtenRevision = attemptedRevision = UINT64_MAX;
  lastAttempt = -1.0;
  notedGame.clear();
}

}  // namespace RECOVERY
