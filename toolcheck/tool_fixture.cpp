// The tool as a check drives it: library, messages, particle list, painter.
#include "toolcheck/tool_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "platform/library.h"
#include "toolcheck/checks.h"
#include "toolcheck/heap_watch.h"

namespace TOOLCHECK {

namespace {

// Inclusive bound for an item's radius: PAINTERCALLED accepts 10000 and reports 10001, and below
// the range it reports -1.
constexpr int32_t MAXRADIUS = 10000;
constexpr uint32_t TEXTURE = 7;  // a texture name as the editor would give one

// Each check runs in a child of its own with one fixture; the painter, a plain C function pointer
// to the tool, finds it here.
TOOLFIXTURE* current = nullptr;

// View and game have the same size, so one game unit is one view pixel. The mouse starts in the
// centre (800 / 2, 600 / 2) with the previous position equal to it, so the first frame shows no
// mouse movement.
VIEWSTATE startView() {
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

bool finite2(const TOOLVEC2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Judges a particle the tool added; the checker's own are filtered out by inspect. Ownership comes
// first because the fields can only be read once the block is known to be a live heap block.
void inspectNew(const PARTICLE* p, FAULTS& faults) {
  const std::string where = "a particle";
  size_t size = 0;
  if (!HEAPWATCH::OWNS(p, size)) {
    faults.add(where + " was not allocated with malloc");
    return;  // its fields may not even be there
  }
  if (size < sizeof(PARTICLE)) faults.add(where + " has " + std::to_string(size) + " bytes, fewer than a PARTICLE");
  if (!finite2(p->position) || !finite2(p->previous))
    faults.add(where + " has a position or previous position that is not a finite number");
  if (!finite2(p->velocity)) faults.add(where + " has a velocity that is not a finite number");
  for (float c : p->color)
    if (!UNIT(c)) {
      faults.add(where + " has a colour outside 0..1");
      break;
    }
  // Written as a negation so that a NaN, which fails every comparison, is caught too; the second
  // test catches infinity.
  if (!(p->life > 0.0f) || !std::isfinite(p->life)) {
    char life[32];
    // %g keeps tiny values readable: a life of -1e-09 is reported as such, where std::to_string
    // would show -0.000000.
    std::snprintf(life, sizeof life, "%g", static_cast<double>(p->life));
    faults.add(where + " has the life " + life + ", not a number of seconds above 0");
  }
}

}  // namespace

std::string INQUOTES(const std::string& text) { return "\"" + text + "\""; }

std::string PLURAL(int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// Both ends count as inside. A NaN fails both comparisons and so is outside, which lets callers do
// without a separate isfinite test.
bool UNIT(float v) { return v >= 0.0f && v <= 1.0f; }

void FAULTS::add(const std::string& fault) {
  for (const std::string& known : all_)
    if (known == fault) return;  // told once is enough
  // Only the first three different texts are kept, so a tool that errs in every particle or frame
  // still gets a short reason; later ones merely raise the count.
  if (all_.size() < 3) all_.push_back(fault);
  ++count_;
}

std::string FAULTS::text() const {
  std::string t;
  for (const std::string& f : all_) t += (t.empty() ? "" : "; ") + f;
  // With three texts kept and a count of 5 this gives "a; b; c (and 2 more)".
  if (count_ > static_cast<int>(all_.size())) t += " (and " + std::to_string(count_ - static_cast<int>(all_.size())) + " more)";
  return t;
}

// ---- The music volumes ---------------------------------------------------------------------------

VOLUMERECORD::VOLUMERECORD() {
  // The guards on both sides of the channels hold a known value, so a write outside the channels
  // shows up as a changed element in overrun.
  for (float& g : before) g = UNTOUCHED;
  for (float& c : channels) c = 0.0f;
  for (float& g : after) g = UNTOUCHED;
}

std::string VOLUMERECORD::overrun() {
  std::string told;
  // Scans one guard area. The second argument is the channel index its first element would have:
  // the area after starts at TOOL_MUSIC_CHANNELS, the area before at -GUARD, so its last element
  // is index -1.
  auto look = [&](float* guard, int first) {
    for (int i = 0; i < GUARD; ++i) {
      if (guard[i] == UNTOUCHED) continue;  // bit for bit: a NaN written there is not equal either
      if (told.empty()) {
        const int index = first + i;
        told = "wrote MUSICVOLUMES[" + std::to_string(index) + "], " +
               (index < 0 ? std::string("before the first channel") : "past the " + std::to_string(TOOL_MUSIC_CHANNELS) + " channels") +
               " (channels are 0 to " + std::to_string(TOOL_MUSIC_CHANNELS - 1) + ")";
      }
      // Restored even when the write was not the one told, so that the next call reports only what
      // was written since this one.
      guard[i] = UNTOUCHED;
    }
  };
  look(after, TOOL_MUSIC_CHANNELS);
  look(before, -GUARD);
  return told;
}

// ---- The particle list -------------------------------------------------------------------------

void PARTICLELIST::fill(int count) {
  for (int i = 0; i < count; ++i) {
    // Allocated with malloc because the list's records are released with free. Tracking is off
    // here, so OWNS does not vouch for these blocks in the untracked-by-sanitizer case; ourSet_ is
    // what tells them from the tool's.
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    *p = PARTICLE{};
    p->position = {static_cast<float>(i % 800), static_cast<float>(i % 600)};
    p->previous = p->position;
    p->velocity = {60.0f, 0.0f};
    p->life = 3.0f;
    p->color[0] = p->color[1] = p->color[2] = 0.5f;
    // Each record goes in at the head, so fill(3) leaves the list as third, second, first, while
    // ours_ keeps the order of creation.
    p->next = head;
    head = p;
    ours_.push_back(p);
    HEAPWATCH::GUARD(p);
  }
  // Inserts the whole of ours_ again on a repeated fill; the set ignores those it already has.
  ourSet_.insert(ours_.begin(), ours_.end());
}

void PARTICLELIST::inspect(FAULTS& faults) const {
  std::unordered_set<const PARTICLE*> seen;
  size_t oursSeen = 0;
  for (PARTICLE* p = head; p != nullptr; p = p->next) {
    // Every record is noted before its next is followed, so a looping list ends the walk instead
    // of hanging the check.
    if (!seen.insert(p).second) {
      faults.add("the particle list loops: a record's next leads back to an earlier one");
      break;
    }
    if (ourSet_.count(p) != 0) {
      ++oursSeen;
      continue;
    }
    inspectNew(p, faults);
  }
  // The walk meets each record at most once, so a smaller count means some cannot be reached from
  // head any more. A loop that cuts off the rest of the list can cause this as well.
  if (oursSeen != ours_.size()) faults.add("particles that were in the list before message 2 are missing: a tool must not unlink them");
  if (HEAPWATCH::GUARDFREED()) faults.add("the tool freed a particle of the list: the editor frees them");
}

// Brings the list back to the checker's own particles and frees what the tool added, so that the
// next frame starts from a known list.
void PARTICLELIST::tidy() {
  std::unordered_set<PARTICLE*> seen;
  std::vector<PARTICLE*> added;
  // The additions are collected before anything is freed, since the walk still reads their next
  // pointers. Stopping at a record already seen also keeps one from being collected, and freed,
  // twice.
  for (PARTICLE* p = head; p != nullptr && seen.insert(p).second; p = p->next) {
    if (ourSet_.count(p) == 0) added.push_back(p);
  }
  head = nullptr;
  // Rebuilds the links from ours_ whatever the tool did to them. Going backwards leaves the first
  // created at the head: for a, b, c the list becomes a, b, c, the reverse of what fill made.
  for (auto it = ours_.rbegin(); it != ours_.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  for (PARTICLE* p : added) {
    size_t size = 0;
    // A block that did not come from the tracked heap is left alone, since handing it to free
    // could abort the process.
    if (HEAPWATCH::OWNS(p, size)) std::free(p);
  }
}

// ---- The tool ----------------------------------------------------------------------------------

TOOLFIXTURE::TOOLFIXTURE(REPORTER& reporter, const SETUP& setup) : setup(setup), reporter_(reporter), view_(startView()) {
  current = this;
}

TOOLFIXTURE::~TOOLFIXTURE() {
  // Cleared only when it still points here, so that the end of one fixture does not unregister
  // another made after it.
  if (current == this) current = nullptr;
}

void* TOOLFIXTURE::symbol(const char* name) const {
  return library_ != nullptr ? LIBRARY::SYMBOL(library_, name) : nullptr;
}

bool TOOLFIXTURE::open(std::string& failure) {
  // Loading runs the library's static constructors, so blocks they allocate are remembered as the
  // tool's too.
  HEAPWATCH::TRACK(true);
  library_ = LIBRARY::LOAD(setup.tool);
  HEAPWATCH::TRACK(false);
  if (library_ == nullptr) {
    // The system's words name the file first; what matters to the author is what follows.
    std::string why = LIBRARY::LASTERROR();
    // Shortens the loader's text: "rain.so: undefined symbol: foo" becomes "undefined symbol foo".
    // Otherwise only a leading path is cut, the 2 being the length of ": ".
    const size_t undefined = why.find("undefined symbol: ");
    if (undefined != std::string::npos) {
      why = "undefined symbol " + why.substr(undefined + std::strlen("undefined symbol: "));
    } else if (why.rfind(setup.tool + ": ", 0) == 0) {
      why = why.substr(setup.tool.size() + 2);
    }
    failure = "cannot load: " + (why.empty() ? std::string("no reason given") : why);
    return false;
  }
  main_ = reinterpret_cast<TOOLMAINPROC>(LIBRARY::SYMBOL(library_, "Main"));
  if (main_ == nullptr) {
    failure = "the library exports no Main";
    return false;
  }
  // The load message comes before any key is set, and a zero answer ends the opening there, with
  // no painter handed over.
  loadAnswer = send(TOOL_MSG_LOAD, 0, 0, 0);
  if (loadAnswer == 0) {
    failure = "message 1 answered 0: the tool refuses to load";
    return false;
  }
  set(0, TOOL_KEY_TOOLPAINT, reinterpret_cast<intptr_t>(&PAINTERCALLED));
  // As the editor does: only a tool whose WantsKey asks for it gets the shape painter.
  if (const auto wants = reinterpret_cast<TOOLWANTSKEYPROC>(symbol("WantsKey"))) {
    // This call does not go through send, so tracking has to be switched on and off around it by
    // hand.
    HEAPWATCH::TRACK(true);
    const int32_t wanted = wants(TOOL_KEY_TOOLSHAPE);
    HEAPWATCH::TRACK(false);
    if (wanted != 0) {
      shaped.asked = true;
      set(0, TOOL_KEY_TOOLSHAPE, reinterpret_cast<intptr_t>(&SHAPECALLED));
    }
  }
  set(0, TOOL_KEY_MUSIC, reinterpret_cast<intptr_t>(volumes));
  return true;
}

void TOOLFIXTURE::unload() {
  // The message must go out while the library is still mapped and main_ valid. After this neither
  // send nor a message helper may be used; symbol returns null.
  send(TOOL_MSG_UNLOAD, 0, 0, 0);
  LIBRARY::RELEASE(library_);
  library_ = nullptr;
  main_ = nullptr;
  current = nullptr;  // the painter is no longer the tool's to call
}

// Every message goes through here and needs a successful lookup of Main first. The reporter is
// told before and after the call, so that a crash or hang in between can be pinned on this
// message.
intptr_t TOOLFIXTURE::send(int message, intptr_t a, intptr_t b, intptr_t c, const std::string& context) {
  reporter_.calling(message, context);
  // The painters read this to tell which message they are called in; -1 means none.
  inMessage_ = message;
  // Tracking covers only the tool's own call, so that the checker's strings and vectors are not
  // taken for blocks of the tool.
  HEAPWATCH::TRACK(true);
  const intptr_t answer = main_(message, a, b, c);
  HEAPWATCH::TRACK(false);
  inMessage_ = -1;
  reporter_.answered();
  return answer;
}

intptr_t TOOLFIXTURE::get(const std::string& key, intptr_t instance) {
  // The key's text belongs to the caller and is only sure to last for this call. The instance is
  // the second argument here, but the first in the set message.
  return send(TOOL_MSG_GET, reinterpret_cast<intptr_t>(key.c_str()), instance, 0, "asking " + INQUOTES(key));
}

void TOOLFIXTURE::set(intptr_t instance, const std::string& key, intptr_t value) {
  send(TOOL_MSG_SET, instance, reinterpret_cast<intptr_t>(key.c_str()), value, "setting " + INQUOTES(key));
}

int TOOLFIXTURE::instances(int count) {
  send(TOOL_MSG_RESET, 0, 0, 0);
  made = 0;
  for (int i = 0; i < count; ++i) {
    // Stops at the first refusal, so fewer than asked may exist: if the third of five is refused,
    // the result is 2. Callers must go by the returned number or made.
    if (send(TOOL_MSG_CREATEINSTANCE, 0, 0, 0) == 0) break;
    ++made;
  }
  return made;
}

void TOOLFIXTURE::frame(bool draw, const std::string& context) {
  // Reset for each frame, so that a pick or hold the tool wrote into the view does not carry over.
  view_.pickItem = 0;
  view_.pickDistance = -1.0f;
  view_.heldItem = 0;
  send(TOOL_MSG_BLURPASS, 0, 0, 0, context);
  // The tool gets the address of head, not its value, so it can put new particles in front.
  send(TOOL_MSG_FRAME, reinterpret_cast<intptr_t>(&view_), reinterpret_cast<intptr_t>(&list.head), 0, context);
  if (!draw) return;
  // Cleared only when drawing, so the record holds the paints of the latest drawn frame, one list
  // per draw message.
  for (std::vector<PAINT>& paints : painted.byMessage) paints.clear();
  for (int message : {TOOL_MSG_DRAW1, TOOL_MSG_DRAW2, TOOL_MSG_DRAW3})
    send(message, reinterpret_cast<intptr_t>(&view_), 0, TEXTURE, context);
  // Done after the draws, so that a mouse moved before the next frame still differs from its
  // previous position while the tool runs.
  view_.prevMouseX = view_.mouseX;
  view_.prevMouseY = view_.mouseY;
}

// ---- The painter -------------------------------------------------------------------------------

// The editor's painter as a tool sees it, checking what it is given instead of drawing.
void PAINTERCALLED(PAINTITEM* item, VIEWSTATE* view) {
  // The tool passes no context of its own, so the fixture comes from current. It is null after
  // unload, and such a late call is ignored.
  TOOLFIXTURE* tool = current;
  if (tool == nullptr) return;
  ++tool->painted.calls;
  FAULTS& faults = tool->painted.faults;
  const int in = tool->inMessage_;
  const std::string during = in < 0 ? "outside every message" : "during " + MESSAGENAME(in);
  // Relies on the message numbers from the first draw to the blur pass being consecutive; the -1
  // used outside messages falls below them.
  if (in < TOOL_MSG_DRAW1 || in > TOOL_MSG_BLURPASS) faults.add("the painter was called " + during);
  if (item == nullptr) {
    faults.add("the painter was given no item");
    return;
  }
  if (view != &tool->view_) faults.add("the painter was given a view record other than the editor's");
  if (in >= TOOL_MSG_DRAW1 && in <= TOOL_MSG_DRAW3)
    tool->painted.byMessage[in - TOOL_MSG_DRAW1].push_back(PAINT{item->x, item->y, item->pulse});
  if (item->radius < 0 || item->radius > MAXRADIUS)
    faults.add("radius " + std::to_string(item->radius) + " (it is also the number of segments drawn: 0 to " +
               std::to_string(MAXRADIUS) + ")");
  if (!UNIT(item->alpha)) faults.add("alpha " + std::to_string(item->alpha) + " outside 0..1");
  for (float c : item->ringColor)
    if (!UNIT(c)) {
      faults.add("a ring colour outside 0..1");
      break;
    }
  if (item->handles < 0 || item->handles > 2) faults.add("handles " + std::to_string(item->handles) + " (0, 1 or 2)");
  // The pulse moves by 4/60, about 0.067, per call: with handles 0.5 becomes 0.567, without them
  // 0.433, and it takes about 15 calls from 0 to 1. One outside the range is reported and left as
  // it is.
  if (item->pulse == nullptr) {
    faults.add("no pulse: the painter keeps the instance's pulse through it");
  } else if (!UNIT(*item->pulse)) {
    faults.add("pulse " + std::to_string(*item->pulse) + " outside 0..1");
  } else {
    // Advances it as the editor's painter does, at 60 frames a second.
    const float step = 4.0f / 60.0f;
    *item->pulse = item->handles != 0 ? std::fmin(1.0f, *item->pulse + step) : std::fmax(0.0f, *item->pulse - step);
  }
}

// The editor's shape painter as a tool sees it: what it is given, checked, and the pulse moved on.
void SHAPECALLED(const SHAPEITEM* item, VIEWSTATE* view) {
  TOOLFIXTURE* tool = current;
  if (tool == nullptr) return;
  ++tool->shaped.calls;
  FAULTS& faults = tool->shaped.faults;
  const int in = tool->inMessage_;
  const std::string during = in < 0 ? "outside every message" : "during " + MESSAGENAME(in);
  if (in < TOOL_MSG_DRAW1 || in > TOOL_MSG_BLURPASS) faults.add("the shape painter was called " + during);
  if (item == nullptr) {
    faults.add("the shape painter was given no item");
    return;
  }
  if (view != &tool->view_) faults.add("the shape painter was given a view record other than the editor's");
  // Checked before the other fields, which are read only when the record has exactly the expected
  // size; a longer one is reported as well.
  if (item->size != static_cast<int32_t>(sizeof(SHAPEITEM))) {
    faults.add("a shape record of size " + std::to_string(item->size) + ": fill size with sizeof(SHAPEITEM), " +
               std::to_string(sizeof(SHAPEITEM)) + " (a shorter record draws nothing)");
    return;
  }
  if (item->kind != TOOL_SHAPE_LINE && item->kind != TOOL_SHAPE_RECTANGLE)
    faults.add("shape kind " + std::to_string(item->kind) + " (TOOL_SHAPE_LINE 1 or TOOL_SHAPE_RECTANGLE 2; others draw nothing)");
  for (float v : {item->x0, item->y0, item->x1, item->y1})
    if (!std::isfinite(v)) {
      faults.add("a shape corner that is not a finite number");
      break;
    }
  if (!UNIT(item->alpha)) faults.add("shape alpha " + std::to_string(item->alpha) + " outside 0..1");
  for (float c : item->color)
    if (!UNIT(c)) {
      faults.add("a shape colour outside 0..1");
      break;
    }
  // The pulse is optional for a shape, unlike for the painter's items: null is no fault and just
  // means nothing is advanced.
  if (item->pulse != nullptr) {
    if (!UNIT(*item->pulse)) {
      faults.add("shape pulse " + std::to_string(*item->pulse) + " outside 0..1");
    } else {
      const float step = 4.0f / 60.0f;
      *item->pulse = item->handles != 0 ? std::fmin(1.0f, *item->pulse + step) : std::fmax(0.0f, *item->pulse - step);
    }
  }
}

}  // namespace TOOLCHECK
