#include "editor/main_window.h"

namespace MAINWINDOW {

// The window itself comes with the editor's user interface; until then the editor starts,
// writes its banners and ends.
void RUN() {}

}  // namespace MAINWINDOW
