/*
 * Builds the FakeHome helpers on a ScratchHome: write places text under home(), and skill_copy and
 * script build on write to make a versioned manifest or an executable shell script, each answering
 * a full path.
 */
#include "fake_home.hpp"

#include <sys/stat.h>

namespace kestrova::installer::testing {

namespace fs = std::filesystem;

FakeHome::FakeHome() = default;

FakeHome::~FakeHome() = default;

fs::path FakeHome::write(const fs::path& relative, const std::string& text) const {
  return test::write_file(home() / relative, text);
}

fs::path FakeHome::skill_copy(const fs::path& relative, const std::string& version) const {
  // The version is pasted into the JSON text as is, so a quote inside it would change the
  // manifest.
  write(relative / ".claude-plugin/plugin.json",
        R"({"name": "kestrova", "version": ")" + version + R"("})");
  return home() / relative;
}

fs::path FakeHome::script(const fs::path& relative, const std::string& body) const {
  const fs::path full = write(relative, "#!/bin/sh\n" + body + "\n");
  ::chmod(full.c_str(), 0755);
  return full;
}

void FakeHome::set_path(const std::string& value) {
  // The ScratchHome holds the variable; the header says it is restored after the test.
  scratch_.set("PATH", value);
}

}  // namespace kestrova::installer::testing
