/*
 * Creates a shared session and derives the folder that holds the deck's neighbouring files.
 */
#include "server/state.hpp"

namespace kestrova::server {

std::shared_ptr<ServerState> ServerState::create(std::string app_page_origin) {
  return std::make_shared<ServerState>(std::move(app_page_origin));
}

std::filesystem::path deck_folder(const std::string& file_path) {
  std::filesystem::path parent = std::filesystem::path(file_path).parent_path();
  // A bare name such as "deck.md" has an empty parent, so "." is returned instead.
  if (parent.empty()) return ".";
  return parent;
}

}  // namespace kestrova::server
