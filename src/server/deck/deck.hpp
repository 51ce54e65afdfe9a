#pragma once
// Loading a deck for presenting: the file is checked, read as UTF-8 text, classified and split into
// slides. Blocking file work: run it on the blocking pool.
#include <memory>
#include <string>

#include "deck/parser.hpp"
#include "util/result.hpp"

namespace kestrova::server {

// An opened deck as immutable snapshots, shared by every request that serves it.
struct LoadedDeck {
  std::shared_ptr<const std::string> html;
  std::shared_ptr<const deck::ParsedPresentation> parsed;
};

// Fails with "File not found: PATH" (nothing at the path), "Failed to read file: REASON",
// "This HTML file is not a supported slide format." or "No slides found in presentation.".
Result<LoadedDeck> load_deck(const std::string& file_path);

}  // namespace kestrova::server
