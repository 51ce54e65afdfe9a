#include "support/scratch_env.hpp"

#include <cstdlib>
#include <stdexcept>

namespace kestrova::test {

namespace fs = std::filesystem;

EnvOverride::~EnvOverride() {
  // Latest first, so a variable set twice gets its first earlier value back.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->value)
      ::setenv(it->name.c_str(), it->value->c_str(), 1);
    else
      ::unsetenv(it->name.c_str());
  }
}

void EnvOverride::set(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
  ::setenv(name, value.c_str(), 1);
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace kestrova::test
