/*
 * Reports whether running git --version starts and exits with status 0.
 */
#include "installer/git_check.hpp"

#include "util/process.hpp"

namespace kestrova::installer {

bool check_git_available() {
  auto status = util::run_quietly("git", {"--version"});
  return status && *status == 0;
}

}  // namespace kestrova::installer
