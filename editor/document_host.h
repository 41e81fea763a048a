#pragma once
// The document's view of the real tool host: the tools loaded by LOADTOOLS.
#include "editor/document.h"

namespace DOCUMENT {

// Forwards to TOOLS::CREATEINSTANCE, NUMPARAM, PARAMNAME, GETPARAM and NAMES. One for the process.
TOOLHOST& LOADEDTOOLS();

}  // namespace DOCUMENT
