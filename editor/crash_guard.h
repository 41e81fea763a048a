#pragma once
// What is left behind when the editor dies of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT;
// on Windows a structured exception or abort), most likely inside a tool library, which runs in
// the editor's own process: the recovery copy is written from bytes prepared after the last
// change, the copy's note and the log name the tool and the message the host was sending, and the
// fault then ends the process as it would have. The handler only makes crash-safe calls on memory
// prepared beforehand (platform/crash_hook.h, platform/sys_file.h).
#include <string>

#include "platform/sys_file.h"

namespace CRASHGUARD {

// Installs the handler; the log's ERROR line goes to logFile ("":
// no log).
void INSTALL(const std::string& logFile);
// Puts the default actions back.
void UNINSTALL();

// What a crash writes from now on: the copy's bytes (null: nothing unsaved, no copy is written)
// into temp, then renamed to copy (both UTF-8); the crash note is appended to the open note file
// (NONE: none).
void PREPARE(const std::string& copy, const std::string& temp, SYSFILE::FD note, const std::string* bytes);
// No copy and no note any more (the copy's files are gone or handed on).
void FORGET();

// A crash appends one line to the note: "crash " + the tool's file name + a tab + the message
// number in decimal + a line feed ("crash" alone when no tool was running).
constexpr const char* NOTEKEY = "crash";

// What a tool that does not answer, or ends the process from inside a call, leaves: the copy
// written from the bytes prepared after the last change (as a crash writes it) and one line in the
// note, key + " " + tool + a tab + the message. Crash-safe, from any thread.
void KEEP(const char* key, const char* tool, long message);
constexpr const char* HANGKEY = "hang";  // the tool did not answer
constexpr const char* EXITKEY = "exit";  // the tool called exit()
constexpr const char* MEMORYKEY = "memory";  // the editor grew past its memory limit in the tool's calls

}  // namespace CRASHGUARD
