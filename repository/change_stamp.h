// How many times each data file has been committed, read from the change
// count in each file's header (one small read per file, no table opened):
// what tells a window that its snapshot is still current.
#pragma once

#include <QString>
#include <vector>

#include "repository/bookmark_values.h"

namespace vellico::repository {

// The files' change counts in the order given; a missing file counts 0.
// Empty when a file could not be read.
ChangeStamp readChangeStamp(const std::vector<QString>& files);

}  // namespace vellico::repository
