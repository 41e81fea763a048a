#pragma once
// Listing of the plain files in a folder whose names match a wildcard.
#include <string>
#include <vector>

namespace FILELIST {

// pattern is a folder prefix followed by a wildcard ("tools/*.so"; no folder means the working
// directory). Gives the bare names of the regular files that match, in the order the file system
// gives them; folders, other special files and names starting with "." (hidden) are left out. A
// folder that cannot be read gives an empty list.
std::vector<std::string> LIST(const std::string& pattern);

}  // namespace FILELIST
