/*
 * Creates the scratch temporary folder and points TMPDIR at it, so temporary files the code under
 * test makes land inside this test's own folder.
 */
#include "scratch.hpp"

namespace kestrova::library::testing {

namespace fs = std::filesystem;

Scratch::Scratch() {
  fs::create_directories(temp());
  scratch_.set("TMPDIR", temp().string());
}

std::string Scratch::write(const fs::path& relative, const std::string& bytes) const {
  return test::write_file(path() / relative, bytes);
}

}  // namespace kestrova::library::testing
