#pragma once
// A fresh folder per test, with HOME and TMPDIR pointed into it (and restored afterwards), and the
// small decks the tests write there.
#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_env.hpp"

namespace kestrova::library::testing {

inline constexpr const char* kTwoSlideDeck =
    "<html><head><meta name=\"generator\" content=\"kestrova\"></head><body>"
    "<div class=\"slide\">One</div><div class=\"slide\">Two</div></body></html>";
inline constexpr const char* kSectionDeck =
    "<html><body><section class=\"slide\">A</section><section class='slide x'>B</section>"
    "<section class=\"slide\">C</section></body></html>";
inline constexpr const char* kNotADeck = "<html><body><p>Just a page</p></body></html>";
// Recognised by its generator mark, but without a slide element.
inline constexpr const char* kNoSlidesDeck =
    "<html><head><meta name=\"generator\" content=\"kestrova\"></head><body><p>x</p></body></html>";

class Scratch {
 public:
  Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return scratch_.root(); }
  std::filesystem::path home() const { return scratch_.home(); }
  std::filesystem::path temp() const { return path() / "tmp"; }
  // Writes the bytes to path()/relative, creating its folders; answers the full path.
  std::string write(const std::filesystem::path& relative, const std::string& bytes) const;

 private:
  test::ScratchHome scratch_{"library-files"};
};

}  // namespace kestrova::library::testing
