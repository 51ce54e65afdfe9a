#include "fake_home.hpp"

#include <sys/stat.h>

#include <fstream>

namespace kestrova::installer::testing {

namespace fs = std::filesystem;

FakeHome::FakeHome() : root_("installer"), home_(root_.path() / "home") {
  fs::create_directories(home_);
  env_.set("HOME", home_.string());
}

FakeHome::~FakeHome() = default;

fs::path FakeHome::write(const fs::path& relative, const std::string& text) const {
  const fs::path full = home_ / relative;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
  return full;
}

fs::path FakeHome::skill_copy(const fs::path& relative, const std::string& version) const {
  write(relative / ".claude-plugin/plugin.json",
        R"({"name": "kestrova", "version": ")" + version + R"("})");
  return home_ / relative;
}

fs::path FakeHome::script(const fs::path& relative, const std::string& body) const {
  const fs::path full = write(relative, "#!/bin/sh\n" + body + "\n");
  ::chmod(full.c_str(), 0755);
  return full;
}

void FakeHome::set_path(const std::string& value) {
  env_.set("PATH", value);
}

}  // namespace kestrova::installer::testing
