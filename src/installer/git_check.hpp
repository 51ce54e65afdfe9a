#pragma once

namespace kestrova::installer {

// True when `git --version`, found through the search path, starts and exits with status 0.
bool check_git_available();

}  // namespace kestrova::installer
