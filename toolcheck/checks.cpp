// The checks, each a function of the fixture it asks for, and their table. Not here: how a tool is
// loaded and driven (tool_fixture), the child processes (check_runner), the command line (main).
#include "toolcheck/checks.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "toolcheck/heap_watch.h"
#include "toolcheck/tool_fixture.h"

namespace TOOLCHECK {

namespace {

// The many-instances cases ask for this number, but their messages name the count that instances()
// returned.
constexpr int MANY = 32;        // instances for "many"
constexpr int LONGLIST = 1000;  // particles of the checker's own in a long list
constexpr int FRAMES = 4;       // frames per case
// The most parameters "numparam" may announce: 0..64 pass and 65 fails. It also bounds the loops
// below, so a wild count cannot keep a check asking for keys.
constexpr int MAXPARAMS = 64;

std::string caseName(int instances, int particles) {
  return "with " + PLURAL(instances, "instance") + " and " +
         (particles == 0 ? std::string("an empty particle list") : "a list of " + PLURAL(particles, "particle"));
}

// A text answer, or why it is not one the document can hold.
bool nameText(intptr_t answer, const std::string& what, std::string& text, std::string& fault) {
  // The zero test has to come first, since building a std::string from a null pointer is
  // undefined. The fault must arrive empty, because the return value is read from it. From 292 on
  // the text is the checker's own copy, so later calls into the tool cannot change it.
  if (answer == 0) {
    fault = what + " answered 0, not a text";
    return false;
  }
  text = reinterpret_cast<const char*>(answer);
  if (text.empty()) {
    fault = what + " is an empty text";
  } else if (text.find('.') != std::string::npos) {
    fault = what + " " + INQUOTES(text) + " holds a \".\", which the game document cannot store";
  }
  return fault.empty();
}

// The tool's "numparam", or -1 with the failure told when it is not a count the editor can use.
intptr_t parameterCount(REPORTER& r, TOOLFIXTURE& tool) {
  const intptr_t count = tool.get(TOOL_KEY_NUMPARAM, 0);
  if (count < 0 || count > MAXPARAMS) {
    r.fail("\"numparam\" answered " + std::to_string(count) + ", not within 0.." + std::to_string(MAXPARAMS));
    // A result of -1 means the FAIL line is already written. The caller must return without
    // reporting again, since the parent keeps the last verdict it reads.
    return -1;
  }
  return count;
}

// Turns the gathered faults into the one verdict of a check: any fault fails it, and the passed
// text is used only when there is none.
void outcome(REPORTER& r, const FAULTS& faults, const std::string& passed) {
  if (faults.any()) {
    r.fail(faults.text());
  } else {
    r.pass(passed);
  }
}

// ---- The checks --------------------------------------------------------------------------------

// The tool's ParamRange answer for a parameter, as the editor asks it; false when it gives none.
// The record has room behind it, so that a tool writing past its size (the ranges check tells)
// harms nothing of the check that asks.
bool rangeOf(TOOLFIXTURE& tool, const std::string& name, TOOLPARAMRANGE& range) {
  const auto ranges = reinterpret_cast<TOOLPARAMRANGEPROC>(tool.symbol("ParamRange"));
  if (ranges == nullptr) return false;
  struct {
    TOOLPARAMRANGE range;
    unsigned char room[64];
  } call{};
  call.range.size = static_cast<int32_t>(sizeof call.range);
  const bool given = ranges(name.c_str(), &call.range) != 0;
  range = call.range;
  return given;
}

void checkLoad(REPORTER& r, TOOLFIXTURE& tool) { r.pass("message 1 answered " + std::to_string(tool.loadAnswer)); }

void checkName(REPORTER& r, TOOLFIXTURE& tool) {
  std::string name, fault;
  if (!nameText(tool.get(TOOL_KEY_NAME, 0), "\"Name\"", name, fault)) {
    r.fail(fault);
  } else {
    r.pass(INQUOTES(name));
  }
}

void checkParameters(REPORTER& r, TOOLFIXTURE& tool) {
  const intptr_t count = parameterCount(r, tool);
  if (count < 0) return;
  FAULTS faults;
  std::vector<std::string> names;
  // Keys are numbered from 1, so a count of 3 asks for the key prefix followed by 1, 2 and 3. A
  // count of 0 asks for none and the check passes with an empty list.
  for (intptr_t k = 1; k <= count; ++k) {
    const std::string key = TOOL_KEY_PARAM + std::to_string(k);
    std::string name, fault;
    if (!nameText(tool.get(key, 0), INQUOTES(key), name, fault)) {
      faults.add(fault);
      // A bad name is noted and the loop goes on, so one run tells the faults of all parameters.
      // The bad name is not kept for the duplicate comparison.
      continue;
    }
    // Each name is compared with all earlier ones, and a duplicate is kept too. Three parameters
    // of the same name therefore add the fault three times: once at the second, twice at the
    // third.
    for (const std::string& other : names)
      if (other == name) faults.add("two parameters are named " + INQUOTES(name));
    names.push_back(name);
  }
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? ": " : ", ") + n;
  outcome(r, faults, PLURAL(static_cast<int>(count), "parameter") + list);
}

void checkTexture(REPORTER& r, TOOLFIXTURE& tool) {
  const intptr_t answer = tool.get(TOOL_KEY_TEXTURE, 0);
  // Unlike a name, a texture may be absent: 0 is a valid answer and passes.
  if (answer == 0) {
    r.pass("no texture");
    return;
  }
  const std::string name = reinterpret_cast<const char*>(answer);
  const std::string& folder = tool.setup.textureFolder;
  if (folder.empty()) {
    r.pass(INQUOTES(name) + ", not looked for: give the texture folder to check that it is there");
    return;
  }
  // With an error code passed in, is_regular_file reports a failed lookup as false instead of
  // throwing, so an unreachable folder ends as an ordinary FAIL.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(folder) / name;
  if (name.empty() || !std::filesystem::is_regular_file(file, ec)) {
    r.fail("texture " + INQUOTES(name) + " is not a file in " + folder);
  } else {
    r.pass(INQUOTES(name) + " found in " + folder);
  }
}

void checkInstances(REPORTER& r, TOOLFIXTURE& tool) {
  std::string answers;
  bool right = true;
  // The second round shows whether message 3 starts the handles again. A tool that keeps counting
  // answers 1 2 3, then 4 5 6, and fails although its first round was right.
  for (int round = 0; round < 2; ++round) {
    tool.send(TOOL_MSG_RESET, 0, 0, 0);
    answers += round == 0 ? "" : ", then after message 3 again ";
    for (intptr_t expected = 1; expected <= 3; ++expected) {
      const intptr_t handle = tool.send(TOOL_MSG_CREATEINSTANCE, 0, 0, 0);
      answers += (expected == 1 ? "" : " ") + std::to_string(handle);
      if (handle != expected) right = false;
    }
  }
  if (right) {
    r.pass("message 4 answers 1 2 3 after each message 3");
  } else {
    r.fail("message 4 answered " + answers + "; the editor needs 1 2 3 after each message 3");
  }
}

void checkValues(REPORTER& r, TOOLFIXTURE& tool) {
  const intptr_t count = tool.get(TOOL_KEY_NUMPARAM, 0);
  if (count <= 0 || count > MAXPARAMS) {
    r.pass("no parameters to set");  // the parameters check tells a wrong count
    return;
  }
  if (tool.instances(2) < 2) {
    r.fail("message 4 made fewer than 2 instances");
    return;
  }
  FAULTS faults;
  for (intptr_t k = 1; k <= count; ++k) {
    const intptr_t nameAnswer = tool.get(TOOL_KEY_PARAM + std::to_string(k), 0);
    if (nameAnswer == 0) continue;  // the parameters check tells
    const std::string name = reinterpret_cast<const char*>(nameAnswer);
    const intptr_t start = tool.get(name, 1);
    const intptr_t other = tool.get(name, 2);
    // A value outside the tool's own range is the ranges check's to tell: a tool that keeps values
    // within it cannot read back a neighbour out there.
    TOOLPARAMRANGE range;
    if (rangeOf(tool, name, range) && range.least <= range.greatest && (start < range.least || start > range.greatest))
      continue;
    // A tool may keep values within a range: one of the two neighbours must hold.
    intptr_t tried[2] = {start + 1, start - 1}, got[2] = {0, 0};
    bool held = false;
    for (int i = 0; i < 2 && !held; ++i) {
      tool.set(1, name, tried[i]);
      got[i] = tool.get(name, 1);
      held = got[i] == tried[i];
    }
    if (!held) {
      faults.add("set " + INQUOTES(name) + " of instance 1 to " + std::to_string(tried[0]) + " and " +
                 std::to_string(tried[1]) + ", read back " + std::to_string(got[0]) + " and " + std::to_string(got[1]));
    }
    const intptr_t otherNow = tool.get(name, 2);
    if (otherNow != other) {
      faults.add("setting " + INQUOTES(name) + " of instance 1 changed instance 2 from " + std::to_string(other) +
                 " to " + std::to_string(otherNow));
    }
  }
  outcome(r, faults, "every parameter read back as set, instances apart");
}

// Why a help text is not a short line of readable text, "" when it is.
std::string unreadable(const char* help) {
  const auto* p = reinterpret_cast<const unsigned char*>(help);
  // Looks at no more than one byte past the limit, so a text without an end is not followed
  // further. A length of exactly the limit is still accepted, and limit + 1 means no end was found
  // in time.
  size_t length = 0;
  while (length <= TOOL_HELP_LIMIT && p[length] != 0) ++length;
  if (length > TOOL_HELP_LIMIT) return "is longer than " + std::to_string(TOOL_HELP_LIMIT) + " bytes";
  for (size_t i = 0; i < length;) {
    const unsigned char c = p[i];
    if (c < 0x20 || c == 0x7F) return "holds the control character " + std::to_string(c) + " at byte " + std::to_string(i);
    // How many bytes must follow this lead byte. 0xC0 and 0xC1 are refused because they could only
    // spell ASCII in two bytes; 9 marks a byte that cannot begin a character, such as a stray
    // 0x80.
    const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    // The following bytes must lie inside the text before they are looked at. For C3 A9 at the
    // start of a two-byte text, more is 1 and 0 + 1 < 2, A9 has the top bits 10, and i moves on to
    // 2. With C3 alone, 0 + 1 < 1 is false and byte 0 is reported.
    bool whole = more != 9 && i + more < length;
    for (size_t k = 1; whole && k <= more; ++k) whole = (p[i + k] & 0xC0) == 0x80;
    if (!whole) return "is not UTF-8 at byte " + std::to_string(i);
    i += more + 1;
  }
  return "";
}

void checkRanges(REPORTER& r, TOOLFIXTURE& tool) {
  const auto ranges = reinterpret_cast<TOOLPARAMRANGEPROC>(tool.symbol("ParamRange"));
  if (ranges == nullptr) {
    r.pass("no ParamRange: the editor shows plain numbers");
    return;
  }
  const intptr_t count = tool.get(TOOL_KEY_NUMPARAM, 0);
  FAULTS faults;
  int given = 0;
  std::vector<std::pair<std::string, TOOLPARAMRANGE>> declared;  // sound ranges, to hold new instances to
  for (intptr_t k = 1; k <= count && k <= MAXPARAMS; ++k) {
    const intptr_t nameAnswer = tool.get(TOOL_KEY_PARAM + std::to_string(k), 0);
    if (nameAnswer == 0) continue;  // the parameters check tells
    const std::string name = reinterpret_cast<const char*>(nameAnswer);
    const std::string what = "the range of " + INQUOTES(name);
    // The record as the editor passes it, with a guard behind it that the tool must leave alone.
    struct {
      TOOLPARAMRANGE range;
      unsigned char guard[64];
    } call;
    std::memset(&call, 0, sizeof call.range);
    std::memset(call.guard, 0xA5, sizeof call.guard);
    call.range.size = static_cast<int32_t>(sizeof call.range);
    const int32_t answer = ranges(name.c_str(), &call.range);
    for (unsigned char g : call.guard)
      if (g != 0xA5) {
        faults.add("ParamRange wrote beyond the record's size for " + INQUOTES(name));
        break;
      }
    if (answer == 0) continue;
    ++given;
    const TOOLPARAMRANGE& got = call.range;
    if (got.least > got.greatest) {
      faults.add(what + " runs from " + std::to_string(got.least) + " down to " + std::to_string(got.greatest));
    } else if (got.initial < got.least || got.initial > got.greatest) {
      faults.add(what + " has the default " + std::to_string(got.initial) + ", outside " + std::to_string(got.least) +
                 ".." + std::to_string(got.greatest));
    }
    if (got.step < 1) faults.add(what + " has the step " + std::to_string(got.step) + ", below 1");
    if (got.look != TOOL_LOOK_SLIDER && got.look != TOOL_LOOK_NUMBER && got.look != TOOL_LOOK_HUE)
      faults.add(what + " has the look " + std::to_string(got.look) + ", not one of the header's");
    if (got.help != nullptr) {
      const std::string why = unreadable(got.help);
      if (!why.empty()) faults.add("the help of " + INQUOTES(name) + " " + why);
    }
    if (got.least <= got.greatest && got.initial >= got.least && got.initial <= got.greatest) declared.push_back({name, got});
  }
  // What the editor shows as the default is what a new instance must get.
  if (!declared.empty() && tool.instances(1) == 1) {
    for (const auto& [name, range] : declared) {
      const intptr_t value = tool.get(name, 1);
      if (value < range.least || value > range.greatest) {
        faults.add("a new instance's " + INQUOTES(name) + " is " + std::to_string(value) + ", outside its range " +
                   std::to_string(range.least) + ".." + std::to_string(range.greatest));
      } else if (value != range.initial) {
        faults.add("the default of " + INQUOTES(name) + " is " + std::to_string(range.initial) + " but a new instance gets " +
                   std::to_string(value));
      }
    }
  }
  outcome(r, faults, "ranges for " + PLURAL(given, "parameter") + ", ordered, defaults inside and given to new instances, help readable");
}

void checkFrames(REPORTER& r, TOOLFIXTURE& tool) {
  FAULTS faults;
  int made = 0;
  // The empty list has to come first: no fill is done for 0, so that case uses the list as the
  // fixture provides it. Together the loops run 2 x 3 x 4 = 24 frames.
  for (int particles : {0, LONGLIST}) {
    if (particles != 0) tool.list.fill(particles);
    for (int instances : {0, 1, MANY}) {
      made = tool.instances(instances);
      const std::string context = caseName(made, particles);
      for (int f = 0; f < FRAMES; ++f) {
        tool.frame(true, context);
        tool.list.tidy();
        for (int c = 0; c < TOOL_MUSIC_CHANNELS; ++c)
          if (!UNIT(tool.volumes[c]))
            faults.add("channel volume " + std::to_string(c) + " is " + std::to_string(tool.volumes[c]) + " " + context + ", outside 0..1");
      }
    }
  }
  outcome(r, faults, "messages 10, 2, 7, 8, 9 answered with 0, 1 and " + std::to_string(made) + " instances, with an empty and a long particle list");
}

void checkParticles(REPORTER& r, TOOLFIXTURE& tool) {
  FAULTS faults;
  for (int particles : {0, LONGLIST}) {
    if (particles != 0) tool.list.fill(particles);
    for (int instances : {1, MANY}) {
      const int n = tool.instances(instances);
      const std::string context = caseName(n, particles);
      for (int f = 0; f < FRAMES; ++f) {
        tool.frame(false, context);
        // Faults are gathered per frame so that the instance and particle counts can be added to
        // them. The inspection comes before tidy, while the list is still as the tool left it.
        FAULTS here;
        tool.list.inspect(here);
        if (here.any()) faults.add(here.text() + " " + context);
        tool.list.tidy();
      }
    }
  }
  outcome(r, faults, "the particles linked in are sound and the list stays whole");
}

// The editor tells the instances apart by the order of the paints: the k-th paint of a message is
// instance k. So a message paints each instance once or none at all, and, where the tool has
// parameters named x and y, paint k stands at instance k's place.
void checkPaintOrder(TOOLFIXTURE& tool, int instances, FAULTS& faults) {
  const bool placed = [&] {
    const intptr_t count = tool.get(TOOL_KEY_NUMPARAM, 0);
    bool x = false, y = false;
    for (intptr_t k = 1; k <= count && k <= MAXPARAMS; ++k) {
      const intptr_t answer = tool.get(TOOL_KEY_PARAM + std::to_string(k), 0);
      if (answer == 0) continue;
      x = x || std::strcmp(reinterpret_cast<const char*>(answer), "x") == 0;
      y = y || std::strcmp(reinterpret_cast<const char*>(answer), "y") == 0;
    }
    return x && y;
  }();
  for (int m = 0; m < 3; ++m) {
    const std::vector<PAINT> paints = tool.painted.byMessage[m];
    const std::string message = MESSAGENAME(TOOL_MSG_DRAW1 + m);
    if (paints.empty()) continue;
    if (static_cast<int>(paints.size()) != instances) {
      faults.add(message + " painted " + PLURAL(static_cast<int>(paints.size()), "item") + " with " +
                 PLURAL(instances, "instance") + ": one paint per instance, in the order of the handles");
      continue;
    }
    for (size_t i = 0; i < paints.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (paints[i].pulse == paints[j].pulse)
          faults.add(message + " painted two items with one pulse: one paint per instance, each with its own pulse");
    if (!placed) continue;
    for (int k = 1; k <= instances; ++k) {
      const intptr_t x = tool.get("x", k), y = tool.get("y", k);
      const PAINT& p = paints[static_cast<size_t>(k - 1)];
      if (p.x != x || p.y != y) {
        faults.add("paint " + std::to_string(k) + " of " + message + " is at " + std::to_string(p.x) + "," +
                   std::to_string(p.y) + " but instance " + std::to_string(k) + " is at " + std::to_string(x) + "," +
                   std::to_string(y) + ": paints go in the order of the handles");
        break;
      }
    }
  }
}

void checkPainter(REPORTER& r, TOOLFIXTURE& tool) {
  for (int instances : {1, 3, MANY}) {
    const int n = tool.instances(instances);
    for (int f = 0; f < FRAMES; ++f) {
      tool.frame(true, caseName(n, 0));
      tool.list.tidy();
      checkPaintOrder(tool, n, tool.painted.faults);
    }
  }
  const int calls = tool.painted.calls;
  outcome(r, tool.painted.faults, calls == 0 ? "the painter was not called" : "the painter was called " + PLURAL(calls, "time") + " with sane items");
}

// The shape painter, for the tools that ask for it with WantsKey: asked only about keys it knows,
// and called with sound records in the drawing messages.
void checkShapes(REPORTER& r, TOOLFIXTURE& tool) {
  const auto wants = reinterpret_cast<TOOLWANTSKEYPROC>(tool.symbol("WantsKey"));
  if (wants == nullptr) {
    r.pass("no WantsKey: the editor hands it no shape painter and asks it nothing new");
    return;
  }
  FAULTS& faults = tool.shaped.faults;
  const std::string unknown = "halcyra-toolcheck-unknown";
  if (const int32_t answer = wants(unknown.c_str()); answer != 0)
    faults.add("WantsKey answered " + std::to_string(answer) + " for " + INQUOTES(unknown) +
               ", a key no editor hands: answer 0 for keys the tool does not know");
  for (int instances : {0, 1, 3, MANY}) {
    const int n = tool.instances(instances);
    for (int f = 0; f < FRAMES; ++f) {
      tool.frame(true, caseName(n, 0));
      tool.list.tidy();
    }
  }
  const int calls = tool.shaped.calls;
  outcome(r, faults,
          !tool.shaped.asked ? "WantsKey did not ask for \"toolshape\""
          : calls == 0       ? "asked for the shape painter and did not call it"
                             : "the shape painter was called " + PLURAL(calls, "time") + " with sane shapes");
}

// The 16 volumes are all a tool may write of what "music" hands it.
void checkMusic(REPORTER& r, TOOLFIXTURE& tool) {
  FAULTS faults;
  for (int instances : {0, 1, 3, MANY}) {
    const int n = tool.instances(instances);
    for (int f = 0; f < FRAMES; ++f) {
      tool.frame(true, caseName(n, 0));
      tool.list.tidy();
      const std::string overrun = tool.music.overrun();
      if (!overrun.empty()) faults.add(overrun + " " + caseName(n, 0));
    }
  }
  // Messages that are no frame are looked at too.
  tool.instances(2);
  tool.send(TOOL_MSG_SET, 1, reinterpret_cast<intptr_t>("x"), 1);
  tool.send(TOOL_MSG_RESET, 0, 0, 0);
  const std::string overrun = tool.music.overrun();
  if (!overrun.empty()) faults.add(overrun + " outside the frame messages");
  outcome(r, faults, "only the 16 channel volumes written");
}

// The editor sends keys a tool never listed (keys of its own, of newer editors, of a game saved with
// another version of the tool): a tool answers them 0 and changes nothing.
void checkKeys(REPORTER& r, TOOLFIXTURE& tool) {
  const std::string unknown = "halcyra-toolcheck-unknown";
  FAULTS faults;
  const intptr_t count = tool.get(TOOL_KEY_NUMPARAM, 0);
  std::vector<std::string> names;
  for (intptr_t k = 1; k <= count && k <= MAXPARAMS; ++k)
    if (const intptr_t answer = tool.get(TOOL_KEY_PARAM + std::to_string(k), 0)) names.push_back(reinterpret_cast<const char*>(answer));
  tool.instances(1);
  std::vector<intptr_t> before;
  for (const std::string& name : names) before.push_back(tool.get(name, 1));
  tool.get(unknown, 0);
  tool.get(unknown, 1);
  tool.set(0, unknown, 1);
  tool.set(1, unknown, 1);
  tool.get(TOOL_KEY_PARAM + std::to_string(count + 1), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    const intptr_t now = tool.get(names[i], 1);
    if (now != before[i])
      faults.add("setting the unknown key " + INQUOTES(unknown) + " changed " + INQUOTES(names[i]) + " from " +
                 std::to_string(before[i]) + " to " + std::to_string(now));
  }
  TOOLPARAMRANGE range;
  if (rangeOf(tool, unknown, range)) faults.add("ParamRange gave a range for " + INQUOTES(unknown) + ", which is no parameter of the tool");
  outcome(r, faults, "unknown keys in messages 5 and 6 and in ParamRange answered without harm");
}

void checkUnload(REPORTER& r, TOOLFIXTURE& tool) {
  tool.instances(1);
  // Earlier calls may have been counted already, so only a difference across the unload is a
  // fault.
  const int paintedBefore = tool.painted.calls;
  tool.unload();
  if (tool.painted.calls != paintedBefore) {
    r.fail("the painter was called during message 0");
    return;
  }
  // The process now ends as the editor does after message 0: anything of the tool still running
  // (a thread, an exit handler) crashes here and is told by the parent.
  r.pass("message 0 answered and the library released cleanly");
  HEAPWATCH::IGNORELEAKSATEXIT();
  // Leaves through exit rather than by returning, because the runner would end the child with
  // _exit and skip the exit handlers. The PASS line must be out before this: the parent needs both
  // it and exit code 0, and reports a crash from here on as one after the release.
  std::exit(0);
}

// Every check asks for the tool loaded; one that cannot be loaded fails the check with the reason.
CHECK withTool(const char* name, std::vector<int> messages, void (*check)(REPORTER&, TOOLFIXTURE&)) {
  // Each run builds its own fixture, which is destroyed when the function returns.
  return {name, std::move(messages), [check](REPORTER& r, const SETUP& setup) {
            TOOLFIXTURE tool(r, setup);
            std::string failure;
            if (!tool.open(failure)) {
              r.fail(failure);
            } else {
              check(r, tool);
            }
            // The code is 0 after a failure too: the parent takes the verdict from the FAIL line,
            // while a PASS counts only together with code 0.
            return 0;
          }};
}

}  // namespace

const std::vector<CHECK>& CHECKS() {
  static const std::vector<CHECK> checks = {
      withTool("load", {1}, checkLoad),
      withTool("name", {1, 5, 6}, checkName),
      withTool("parameters", {1, 5, 6}, checkParameters),
      withTool("texture", {1, 5, 6}, checkTexture),
      withTool("instances", {1, 5, 3, 4}, checkInstances),
      withTool("values", {1, 5, 3, 4, 6}, checkValues),
      withTool("ranges", {1, 5, 6, 3, 4}, checkRanges),
      withTool("frames", {1, 5, 3, 4, 10, 2, 7, 8, 9}, checkFrames),
      withTool("particles", {1, 5, 3, 4, 10, 2}, checkParticles),
      withTool("painter", {1, 5, 3, 4, 6, 10, 2, 7, 8, 9}, checkPainter),
      withTool("shapes", {1, 5, 3, 4, 10, 2, 7, 8, 9}, checkShapes),
      withTool("music", {1, 5, 3, 4, 10, 2, 7, 8, 9}, checkMusic),
      withTool("unload", {1, 5, 3, 4, 0}, checkUnload),
      // Last: a tool that crashes on an unknown key would leave the checks of message 6 untold.
      withTool("keys", {1, 5, 6, 3, 4}, checkKeys),
  };
  return checks;
}

}  // namespace TOOLCHECK
