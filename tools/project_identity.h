#pragma once
// The command line of the build identity tool:
//   project-identity manifest [--project DIR] [--landscape] PACKAGE_NAME ANALYTICS_KEY
//   project-identity settings [--project DIR] GAME_NAME COMPANY APPLICATION_ID
// Exit status 0 when done (a missing file is skipped), 1 on a file-system error or a file the
// user may not write (every file as it was), 2 on bad usage or an invalid value (nothing
// written), 3 when a file is there but a value asked for found no place in it (a warning
// names each; the other values are written).
#include <string>
#include <vector>

namespace tools {

int projectIdentity(const std::vector<std::string>& args);

}  // namespace tools
