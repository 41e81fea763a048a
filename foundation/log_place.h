#pragma once
// Where the editor's log goes. The configuration names the log file; an installed editor's folder
// is not writable by its users, so when that file cannot be created the log goes to the user's
// state folder ($XDG_STATE_HOME/halcyra-editor/, default ~/.local/state/halcyra-editor/) instead,
// under the same file name, and stderr says so. The log of the run before is kept as the same name
// with ".1" after it before the new one is emptied.
#include <string>

namespace LOGPLACE {

// LOG.OPEN of the configured name, or of the fallback when the configured file cannot be created.
// Gives the file name that the log now writes to; "" when neither can be created (the log is not
// opened then, and stderr says so).
std::string OPEN(const std::string& configured);

}  // namespace LOGPLACE
