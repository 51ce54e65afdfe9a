/*
 * The base navigate_window reports that there is no such window, which fits a shell that has no
 * windows.
 */
#include "shell/shell.hpp"

namespace kestrova::shell {

boost::asio::awaitable<bool> Shell::navigate_window(std::string, std::string) {
  co_return false;
}

}  // namespace kestrova::shell
