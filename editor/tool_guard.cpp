#include "editor/tool_guard.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "editor/crash_guard.h"
#include "foundation/log.h"
#include "platform/alert.h"
#include "platform/stop_request.h"
#include "tools/tool_watch.h"

namespace TOOLGUARD {
namespace {

std::atomic<bool> boxOpen{false};  // one box at a time: a tool slow in every frame asks once

std::string seconds(double value) { return std::to_string(static_cast<long>(std::floor(value))); }

void unanswered(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::HANGKEY, call.file.c_str(), static_cast<long>(call.message));
  if (boxOpen.exchange(true)) return;  // told already; the box is still up
  const std::string message = std::to_string(call.message);
  LOG::ERROR("TOOLS", "The tool " + LOG::QUOTED(call.file) + " has not answered message " + message + " for " +
                          seconds(call.seconds) + " seconds; the recovery copy is written");
  // The editor's own thread is inside the tool: the box is the system's, on a thread of its own,
  // so that the watch goes on (a stop request is still obeyed while the box is open).
  const std::string text = "The tool " + call.file + " has not answered message " + message + " for " +
                           seconds(call.seconds) + " seconds. Your work is kept.";
  std::thread([text] {
    const int answer = ALERT::ASK("A tool does not answer", text, {"Wait", "Quit"});
    boxOpen = false;
    if (answer == 1) STOPREQUEST::REQUEST();
  }).detach();
}

void endStuck(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::HANGKEY, call.file.c_str(), static_cast<long>(call.message));
  LOG::ERROR("TOOLS", "Stopped while the tool " + LOG::QUOTED(call.file) + " had not answered message " +
                          std::to_string(call.message) + " for " + seconds(call.seconds) +
                          " seconds; the recovery copy is written");
  ALERT::CLOSEALL();
  ::_exit(1);
}

void exited(const TOOLWATCH::CALL& call) {
  CRASHGUARD::KEEP(CRASHGUARD::EXITKEY, call.file.c_str(), static_cast<long>(call.message));
  LOG::ERROR("TOOLS", "The tool " + LOG::QUOTED(call.file) + " ended the editor with exit() while it was sent message " +
                          std::to_string(call.message) + "; the recovery copy is written");
  ALERT::CLOSEALL();
}

}  // namespace

void INSTALL() {
  TOOLWATCH::HANDLERS handlers;
  handlers.unanswered = unanswered;
  handlers.stopAsked = [] { return STOPREQUEST::ASKED(); };
  handlers.endStuck = endStuck;
  handlers.exited = exited;
  TOOLWATCH::START(handlers);
}

void UNINSTALL() {
  TOOLWATCH::STOP();
  ALERT::CLOSEALL();  // a box left unanswered after the tool came back goes with the editor
}

}  // namespace TOOLGUARD
