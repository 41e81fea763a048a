#include "toolcheck/checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "platform/library.h"
#include "tools/include/halcyra_tool.h"
#include "toolcheck/heap_watch.h"

namespace TOOLCHECK {

namespace {

constexpr int MANY = 32;          // instances for "many"
constexpr int LONGLIST = 1000;    // particles of the checker's own in a long list
constexpr int FRAMES = 4;         // frames per case
constexpr int MAXPARAMS = 64;
constexpr int32_t MAXRADIUS = 10000;

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string plural(int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// Faults found by a check: the first few are told.
class FAULTS {
 public:
  void add(const std::string& fault) {
    for (const std::string& known : all_)
      if (known == fault) return;  // told once is enough
    if (all_.size() < 3) all_.push_back(fault);
    ++count_;
  }
  bool any() const { return count_ != 0; }
  std::string text() const {
    std::string t;
    for (const std::string& f : all_) t += (t.empty() ? "" : "; ") + f;
    if (count_ > static_cast<int>(all_.size())) t += " (and " + std::to_string(count_ - static_cast<int>(all_.size())) + " more)";
    return t;
  }

 private:
  std::vector<std::string> all_;
  int count_ = 0;
};

void checkPainter(PAINTITEM* item, VIEWSTATE* view);

// One fresh load of the tool in the child, driven as the editor drives it.
class SESSION {
 public:
  SESSION(REPORTER& reporter, const SETUP& setup) : reporter_(reporter), setup_(setup) { current = this; }

  // Loads the library and sends 1, then "toolpaint" and "music". False, with the reason, when the
  // tool cannot be loaded or refuses.
  bool open(std::string& failure, intptr_t* loadAnswer = nullptr) {
    HEAPWATCH::TRACK(true);
    library = LIBRARY::LOAD(setup_.tool);
    HEAPWATCH::TRACK(false);
    if (library == nullptr) {
      const std::string why = LIBRARY::LASTERROR();
      failure = "the library cannot be loaded: " + (why.empty() ? std::string("no reason given") : why);
      return false;
    }
    main = reinterpret_cast<TOOLMAINPROC>(LIBRARY::SYMBOL(library, "Main"));
    if (main == nullptr) {
      failure = "the library exports no Main";
      return false;
    }
    const intptr_t answer = send(TOOL_MSG_LOAD, 0, 0, 0);
    if (loadAnswer != nullptr) *loadAnswer = answer;
    if (answer == 0) {
      failure = "message 1 answered 0: the tool refuses to load";
      return false;
    }
    set(0, TOOL_KEY_TOOLPAINT, reinterpret_cast<intptr_t>(&checkPainter));
    set(0, TOOL_KEY_MUSIC, reinterpret_cast<intptr_t>(volumes));
    return true;
  }

  intptr_t send(int message, intptr_t a, intptr_t b, intptr_t c, const std::string& context = "") {
    reporter_.calling(message, context);
    inMessage = message;
    HEAPWATCH::TRACK(true);
    const intptr_t answer = main(message, a, b, c);
    HEAPWATCH::TRACK(false);
    inMessage = -1;
    reporter_.answered();
    return answer;
  }
  intptr_t get(const std::string& key, intptr_t instance) {
    return send(TOOL_MSG_GET, reinterpret_cast<intptr_t>(key.c_str()), instance, 0, "asking " + inQuotes(key));
  }
  void set(intptr_t instance, const std::string& key, intptr_t value) {
    send(TOOL_MSG_SET, instance, reinterpret_cast<intptr_t>(key.c_str()), value, "setting " + inQuotes(key));
  }
  // Message 3, then up to count instances; gives how many the tool made.
  int instances(int count) {
    send(TOOL_MSG_RESET, 0, 0, 0);
    int made = 0;
    for (int i = 0; i < count; ++i) {
      if (send(TOOL_MSG_CREATEINSTANCE, 0, 0, 0) == 0) break;
      ++made;
    }
    return made;
  }

  // ---- The particle list -----------------------------------------------------------------------

  // The checker's own particles, alive and well, slow enough to stay in the view.
  void fillList(int count) {
    for (int i = 0; i < count; ++i) {
      auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
      *p = PARTICLE{};
      p->position = {static_cast<float>(i % 800), static_cast<float>(i % 600)};
      p->previous = p->position;
      p->velocity = {60.0f, 0.0f};
      p->life = 3.0f;
      p->color[0] = p->color[1] = p->color[2] = 0.5f;
      p->next = head;
      head = p;
      ours.push_back(p);
      HEAPWATCH::GUARD(p);
    }
    ourSet.insert(ours.begin(), ours.end());
  }

  // Looks at the list after message 2: the records the tool linked in, and that ours are all there.
  void inspect(FAULTS& faults) {
    std::unordered_set<const PARTICLE*> seen;
    size_t oursSeen = 0;
    for (PARTICLE* p = head; p != nullptr; p = p->next) {
      if (!seen.insert(p).second) {
        faults.add("the particle list loops: a record's next leads back to an earlier one");
        break;
      }
      if (ourSet.count(p) != 0) {
        ++oursSeen;
        continue;
      }
      inspectNew(p, faults);
    }
    if (oursSeen != ours.size()) faults.add("particles that were in the list before message 2 are missing: a tool must not unlink them");
    if (HEAPWATCH::GUARDFREED()) faults.add("the tool freed a particle of the list: the editor frees them");
  }

  // The editor's part: the tool's new particles are taken (freed here), the checker's own stay.
  void tidy() {
    std::unordered_set<PARTICLE*> seen;
    std::vector<PARTICLE*> added;
    for (PARTICLE* p = head; p != nullptr && seen.insert(p).second; p = p->next) {
      if (ourSet.count(p) == 0) added.push_back(p);
    }
    head = nullptr;
    for (auto it = ours.rbegin(); it != ours.rend(); ++it) {
      (*it)->next = head;
      head = *it;
    }
    for (PARTICLE* p : added) {
      size_t size = 0;
      if (HEAPWATCH::OWNS(p, size)) std::free(p);
    }
  }

  // One frame: 10, then 2, then (when drawing) 7, 8, 9, as the editor sends them.
  void frame(bool draw, const std::string& context) {
    view.pickItem = 0;
    view.pickDistance = -1.0f;
    view.heldItem = 0;
    send(TOOL_MSG_BLURPASS, 0, 0, 0, context);
    send(TOOL_MSG_FRAME, reinterpret_cast<intptr_t>(&view), reinterpret_cast<intptr_t>(&head), 0, context);
    if (!draw) return;
    for (int message : {TOOL_MSG_DRAW1, TOOL_MSG_DRAW2, TOOL_MSG_DRAW3})
      send(message, reinterpret_cast<intptr_t>(&view), 0, TEXTURE, context);
    view.prevMouseX = view.mouseX;
    view.prevMouseY = view.mouseY;
  }

  static SESSION* current;
  static constexpr uint32_t TEXTURE = 7;  // a texture name as the editor would give one
  void* library = nullptr;
  TOOLMAINPROC main = nullptr;
  int inMessage = -1;
  VIEWSTATE view = startView();
  float volumes[TOOL_MUSIC_CHANNELS] = {};
  PARTICLE* head = nullptr;
  FAULTS painterFaults;
  int painterCalls = 0;

 private:
  static VIEWSTATE startView() {
    VIEWSTATE v{};
    v.viewWidth = 800;
    v.viewHeight = 600;
    v.gameWidth = 800.0f;
    v.gameHeight = 600.0f;
    v.mouseX = v.prevMouseX = 400.0f;
    v.mouseY = v.prevMouseY = 300.0f;
    v.pickDistance = -1.0f;
    return v;
  }

  static bool finite2(const TOOLVEC2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

  void inspectNew(const PARTICLE* p, FAULTS& faults) {
    const char* const where = "a particle";
    size_t size = 0;
    if (!HEAPWATCH::OWNS(p, size)) {
      faults.add(std::string(where) + " was not allocated with malloc");
      return;  // its fields may not even be there
    }
    if (size < sizeof(PARTICLE)) faults.add(std::string(where) + " has " + std::to_string(size) + " bytes, fewer than a PARTICLE");
    if (!finite2(p->position) || !finite2(p->previous) || !finite2(p->velocity))
      faults.add(std::string(where) + " has a position, previous position or velocity that is not a finite number");
    for (float c : p->color)
      if (!(c >= 0.0f && c <= 1.0f)) {
        faults.add(std::string(where) + " has a colour outside 0..1");
        break;
      }
    if (!(p->life > 0.0f) || !std::isfinite(p->life)) faults.add(std::string(where) + " has a life that is not above 0");
  }

  REPORTER& reporter_;
  const SETUP& setup_;
  std::vector<PARTICLE*> ours;
  std::set<const PARTICLE*> ourSet;
};

SESSION* SESSION::current = nullptr;

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }

// The editor's painter as a tool sees it, checking what it is given instead of drawing.
void checkPainter(PAINTITEM* item, VIEWSTATE* view) {
  SESSION* s = SESSION::current;
  if (s == nullptr) return;
  ++s->painterCalls;
  FAULTS& faults = s->painterFaults;
  const std::string during = s->inMessage < 0 ? "outside every message" : "during " + MESSAGENAME(s->inMessage);
  if (s->inMessage < TOOL_MSG_DRAW1 || s->inMessage > TOOL_MSG_BLURPASS) faults.add("the painter was called " + during);
  if (item == nullptr) {
    faults.add("the painter was given no item");
    return;
  }
  if (view != &s->view) faults.add("the painter was given a view record other than the editor's");
  if (item->radius < 0 || item->radius > MAXRADIUS)
    faults.add("radius " + std::to_string(item->radius) + " (it is also the number of segments drawn: 0 to " +
               std::to_string(MAXRADIUS) + ")");
  if (!unit(item->alpha)) faults.add("alpha " + std::to_string(item->alpha) + " outside 0..1");
  for (float c : item->ringColor)
    if (!unit(c)) {
      faults.add("a ring colour outside 0..1");
      break;
    }
  if (item->handles < 0 || item->handles > 2) faults.add("handles " + std::to_string(item->handles) + " (0, 1 or 2)");
  if (item->pulse == nullptr) {
    faults.add("no pulse: the painter keeps the instance's pulse through it");
  } else if (!unit(*item->pulse)) {
    faults.add("pulse " + std::to_string(*item->pulse) + " outside 0..1");
  } else {
    // Advances it as the editor's painter does, at 60 frames a second.
    const float step = 4.0f / 60.0f;
    *item->pulse = item->handles != 0 ? std::fmin(1.0f, *item->pulse + step) : std::fmax(0.0f, *item->pulse - step);
  }
}

std::string caseName(int instances, int particles) {
  return "with " + plural(instances, "instance") + " and " +
         (particles == 0 ? std::string("an empty particle list") : "a list of " + plural(particles, "particle"));
}

// ---- The checks --------------------------------------------------------------------------------

int checkLoad(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  std::string failure;
  intptr_t answer = 0;
  if (!s.open(failure, &answer)) {
    r.fail(failure);
    return 0;
  }
  r.pass("message 1 answered " + std::to_string(answer));
  return 0;
}

#define OPEN_OR_FAIL(s)              \
  std::string failure;               \
  if (!(s).open(failure)) {          \
    r.fail(failure);                 \
    return 0;                        \
  }

// A text answer, or why it is not one the document can hold.
bool nameText(intptr_t answer, const std::string& what, std::string& text, std::string& fault) {
  if (answer == 0) {
    fault = what + " answered 0, not a text";
    return false;
  }
  text = reinterpret_cast<const char*>(answer);
  if (text.empty()) {
    fault = what + " is an empty text";
  } else if (text.find('.') != std::string::npos) {
    fault = what + " " + inQuotes(text) + " holds a \".\", which the game document cannot store";
  }
  return fault.empty();
}

int checkName(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  std::string name, fault;
  if (!nameText(s.get(TOOL_KEY_NAME, 0), "\"Name\"", name, fault)) {
    r.fail(fault);
  } else {
    r.pass(inQuotes(name));
  }
  return 0;
}

int checkParameters(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  const intptr_t count = s.get(TOOL_KEY_NUMPARAM, 0);
  if (count < 0 || count > MAXPARAMS) {
    r.fail("\"numparam\" answered " + std::to_string(count) + ", not within 0.." + std::to_string(MAXPARAMS));
    return 0;
  }
  FAULTS faults;
  std::vector<std::string> names;
  for (intptr_t k = 1; k <= count; ++k) {
    const std::string key = TOOL_KEY_PARAM + std::to_string(k);
    std::string name, fault;
    if (!nameText(s.get(key, 0), inQuotes(key), name, fault)) {
      faults.add(fault);
      continue;
    }
    for (const std::string& other : names)
      if (other == name) faults.add("two parameters are named " + inQuotes(name));
    names.push_back(name);
  }
  if (faults.any()) {
    r.fail(faults.text());
    return 0;
  }
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? ": " : ", ") + n;
  r.pass(plural(static_cast<int>(count), "parameter") + list);
  return 0;
}

int checkTexture(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  const intptr_t answer = s.get(TOOL_KEY_TEXTURE, 0);
  if (answer == 0) {
    r.pass("no texture");
    return 0;
  }
  const std::string name = reinterpret_cast<const char*>(answer);
  if (setup.textureFolder.empty()) {
    r.pass(inQuotes(name) + ", not looked for: give the texture folder to check that it is there");
    return 0;
  }
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(setup.textureFolder) / name;
  if (name.empty() || !std::filesystem::is_regular_file(file, ec)) {
    r.fail("texture " + inQuotes(name) + " is not a file in " + setup.textureFolder);
  } else {
    r.pass(inQuotes(name) + " found in " + setup.textureFolder);
  }
  return 0;
}

int checkInstances(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  std::string answers;
  bool right = true;
  for (int round = 0; round < 2; ++round) {
    s.send(TOOL_MSG_RESET, 0, 0, 0);
    answers += round == 0 ? "" : ", then after message 3 again ";
    for (intptr_t expected = 1; expected <= 3; ++expected) {
      const intptr_t handle = s.send(TOOL_MSG_CREATEINSTANCE, 0, 0, 0);
      answers += (expected == 1 ? "" : " ") + std::to_string(handle);
      if (handle != expected) right = false;
    }
  }
  if (right) {
    r.pass("message 4 answers 1 2 3 after each message 3");
  } else {
    r.fail("message 4 answered " + answers + "; the editor needs 1 2 3 after each message 3");
  }
  return 0;
}

int checkValues(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  const intptr_t count = s.get(TOOL_KEY_NUMPARAM, 0);
  if (count <= 0 || count > MAXPARAMS) {
    r.pass("no parameters to set");
    return 0;
  }
  if (s.instances(2) < 2) {
    r.fail("message 4 made fewer than 2 instances");
    return 0;
  }
  FAULTS faults;
  for (intptr_t k = 1; k <= count; ++k) {
    const intptr_t nameAnswer = s.get(TOOL_KEY_PARAM + std::to_string(k), 0);
    if (nameAnswer == 0) continue;  // the parameters check tells
    const std::string name = reinterpret_cast<const char*>(nameAnswer);
    const intptr_t start = s.get(name, 1);
    const intptr_t other = s.get(name, 2);
    // A tool may keep values within a range: one of the two neighbours must hold.
    intptr_t tried[2] = {start + 1, start - 1}, got[2] = {0, 0};
    bool held = false;
    for (int i = 0; i < 2 && !held; ++i) {
      s.set(1, name, tried[i]);
      got[i] = s.get(name, 1);
      held = got[i] == tried[i];
    }
    if (!held) {
      faults.add("set " + inQuotes(name) + " of instance 1 to " + std::to_string(tried[0]) + " and " +
                 std::to_string(tried[1]) + ", read back " + std::to_string(got[0]) + " and " + std::to_string(got[1]));
    }
    const intptr_t otherNow = s.get(name, 2);
    if (otherNow != other) {
      faults.add("setting " + inQuotes(name) + " of instance 1 changed instance 2 from " + std::to_string(other) +
                 " to " + std::to_string(otherNow));
    }
  }
  if (faults.any()) {
    r.fail(faults.text());
  } else {
    r.pass("every parameter read back as set, instances apart");
  }
  return 0;
}

int checkFrames(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  FAULTS faults;
  int made = 0;
  for (int particles : {0, LONGLIST}) {
    if (particles != 0) s.fillList(particles);
    for (int instances : {0, 1, MANY}) {
      made = s.instances(instances);
      const std::string context = caseName(made, particles);
      for (int f = 0; f < FRAMES; ++f) {
        s.frame(true, context);
        s.tidy();
        for (int c = 0; c < TOOL_MUSIC_CHANNELS; ++c)
          if (!unit(s.volumes[c])) faults.add("channel volume " + std::to_string(c) + " is " + std::to_string(s.volumes[c]) + " " + context + ", outside 0..1");
      }
    }
  }
  if (faults.any()) {
    r.fail(faults.text());
  } else {
    r.pass("messages 10, 2, 7, 8, 9 answered with 0, 1 and " + std::to_string(made) + " instances, with an empty and a long particle list");
  }
  return 0;
}

int checkParticles(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  FAULTS faults;
  for (int particles : {0, LONGLIST}) {
    if (particles != 0) s.fillList(particles);
    for (int instances : {1, MANY}) {
      const int n = s.instances(instances);
      const std::string context = caseName(n, particles);
      for (int f = 0; f < FRAMES; ++f) {
        s.frame(false, context);
        FAULTS here;
        s.inspect(here);
        if (here.any()) faults.add(here.text() + " " + context);
        s.tidy();
      }
    }
  }
  if (faults.any()) {
    r.fail(faults.text());
  } else {
    r.pass("the particles linked in are sound and the list stays whole");
  }
  return 0;
}

int checkPaint(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  for (int instances : {1, MANY}) {
    const int n = s.instances(instances);
    for (int f = 0; f < FRAMES; ++f) {
      s.frame(true, caseName(n, 0));
      s.tidy();
    }
  }
  if (s.painterFaults.any()) {
    r.fail(s.painterFaults.text());
  } else {
    r.pass(s.painterCalls == 0 ? "the painter was not called" : "the painter was called " + plural(s.painterCalls, "time") + " with sane items");
  }
  return 0;
}

int checkUnload(REPORTER& r, const SETUP& setup) {
  SESSION s(r, setup);
  OPEN_OR_FAIL(s);
  s.instances(1);
  const int paintedBefore = s.painterCalls;
  s.send(TOOL_MSG_UNLOAD, 0, 0, 0);
  const bool painted = s.painterCalls != paintedBefore;
  LIBRARY::RELEASE(s.library);
  SESSION::current = nullptr;
  if (painted) {
    r.fail("the painter was called during message 0");
    return 0;
  }
  // The process now ends as the editor does after message 0: anything of the tool still running
  // (a thread, an exit handler) crashes here and is told by the parent.
  r.pass("message 0 answered and the library released cleanly");
  HEAPWATCH::IGNORELEAKSATEXIT();
  std::exit(0);
}

}  // namespace

const std::vector<CHECK>& CHECKS() {
  static const std::vector<CHECK> checks = {
      {"load", {1}, checkLoad},
      {"name", {1, 5, 6}, checkName},
      {"parameters", {1, 5, 6}, checkParameters},
      {"texture", {1, 5, 6}, checkTexture},
      {"instances", {1, 5, 3, 4}, checkInstances},
      {"values", {1, 5, 3, 4, 6}, checkValues},
      {"frames", {1, 5, 3, 4, 10, 2, 7, 8, 9}, checkFrames},
      {"particles", {1, 5, 3, 4, 10, 2}, checkParticles},
      {"painter", {1, 5, 3, 4, 10, 2, 7, 8, 9}, checkPaint},
      {"unload", {1, 5, 3, 4, 0}, checkUnload},
  };
  return checks;
}

}  // namespace TOOLCHECK
