#include "editor/live_values.h"

#include <map>
#include <string>
#include <utility>

#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "platform/dialog_layer.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"

namespace LIVEVALUES {
namespace {

using KEY = std::pair<std::string, std::string>;  // instance label, parameter
std::map<KEY, int32_t> atPress;

// Every parameter value of the current level's live instances.
template <typename VISIT>
void eachValue(VISIT visit) {
  TREE::HEADER* level = RENDER::currentLevel;
  if (level == nullptr) return;
  DOCUMENT::TOOLHOST& host = DOCUMENT::LOADEDTOOLS();
  for (const DOCUMENT::INSTANCE& instance : DOCUMENT::INSTANCES(host, level)) {
    const int32_t count = host.numParam(instance.tool);
    for (int32_t k = 1; k <= count; ++k) {
      const std::string parameter = host.paramName(instance.tool, k);
      visit(instance, parameter, host.getParam(instance.tool, instance.number, parameter));
    }
  }
}

}  // namespace

void BEGIN() {
  atPress.clear();
  eachValue([](const DOCUMENT::INSTANCE& instance, const std::string& parameter, int32_t value) {
    atPress[{instance.label, parameter}] = value;
  });
}

int32_t STORE() {
  int32_t stored = 0;
  std::string movedTool;
  int32_t movedNumber = 0;
  TREE::HEADER* level = RENDER::currentLevel;
  eachValue([&](const DOCUMENT::INSTANCE& instance, const std::string& parameter, int32_t value) {
    // An animated value moves by itself meanwhile: the drag changed it when the tool holds another
    // than the keys gave it, and the change is a key at this moment, the instance's own entry kept.
    if (level != nullptr && ANIMATION::ANIMATED(*level, instance.tool, instance.number, parameter)) {
      int32_t playing = 0;
      if (!ANIMATION::PLAYINGVALUE(instance.tool, instance.number, parameter, playing) || playing == value) return;
      ANIMATION::SETKEY(*level, instance.tool, instance.number, parameter,
                        ANIMATION::TIMELINESECONDS(*level, SIMCLOCK::LEVELSECONDS()), value);
      ++stored;
      movedTool = instance.tool;
      movedNumber = instance.number;
      return;
    }
    // Only what the drag changed: values the tool holds differently from the document for other
    // reasons (a value it keeps in its range) stay as the document has them.
    const auto press = atPress.find({instance.label, parameter});
    const TREE::NODE* node = instance.subtree != nullptr ? TREE::FIND(*instance.subtree, parameter) : nullptr;
    const bool moved = press != atPress.end() ? press->second != value : TREE::NODEINT(node) != value;
    if (!moved || instance.subtree == nullptr) return;
    if (node != nullptr && TREE::NODEKIND(node) == TREE::KIND_INT && TREE::NODEINT(node) == value) return;
    if (DOCUMENT::SETPARAM(instance.subtree, parameter, value)) {
      ++stored;
      movedTool = instance.tool;
      movedNumber = instance.number;
    }
  });
  atPress.clear();
  if (stored == 0) return 0;
  {
    // The instance the drag moved is the one the panel shows (a press in the view selected it already
    // when the tool painted it as hovered); undo and redo show the selections of either side.
    HISTORY::COMMANDSCOPE step(0, DIALOG::NOTIFY_CLICKED);
    PANEL::PICK(movedTool, movedNumber);
    HISTORY::CHANGED("Move Instance");
  }
  if (DIALOG::ISWINDOW(PANEL::window))
    PANEL::SHOWPARAM(DIALOG::GETTEXT(PANEL::window, RESOURCE::IDC_PARAMS));
  return stored;
}

}  // namespace LIVEVALUES
