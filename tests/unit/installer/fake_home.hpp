#pragma once
// A fresh folder per test with HOME pointed into it, and PATH replaceable; both restored after.
#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_env.hpp"

namespace kestrova::installer::testing {

class FakeHome {
 public:
  FakeHome();
  ~FakeHome();
  FakeHome(const FakeHome&) = delete;
  FakeHome& operator=(const FakeHome&) = delete;

  std::filesystem::path home() const { return scratch_.home(); }
  // Writes the text to home()/relative, creating its folders; answers the full path.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& text) const;
  // A skill copy at home()/relative whose manifest names the version.
  std::filesystem::path skill_copy(const std::filesystem::path& relative,
                                   const std::string& version) const;
  // An executable shell script at home()/relative.
  std::filesystem::path script(const std::filesystem::path& relative,
                               const std::string& body) const;
  // PATH for this test only.
  void set_path(const std::string& value);

 private:
  test::ScratchHome scratch_{"installer"};
};

}  // namespace kestrova::installer::testing
