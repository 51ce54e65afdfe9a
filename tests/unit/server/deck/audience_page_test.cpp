// The audience wrapper page shares its origin with the deck it frames, so the deck's script can
// act as the page. The page lets no script run but its own fitting script, and gives the frame no
// dialogs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "server/deck/pages.hpp"
#include "util/base64.hpp"
#include "util/hex.hpp"
#include "util/path_hash.hpp"

namespace kestrova::server {
namespace {

// The CSP source naming a script by its SHA-256: "'sha256-" + Base64 of the digest + "'".
std::string hash_source(std::string_view script) {
  const std::string hex = util::file_path_hash(script);
  std::string digest;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    digest +=
        static_cast<char>(util::hex_digit_value(hex[at]) * 16 + util::hex_digit_value(hex[at + 1]));
  return "'sha256-" + util::encode_base64(digest) + "'";
}

TEST(AudiencePageTest, OnlyItsOwnScriptRunsAndTheFrameHasNoDialogs) {
  const std::string_view page = audience_page();
  const auto open = page.find("<script>");
  ASSERT_NE(open, std::string_view::npos);
  const auto start = open + 8;
  const auto end = page.find("</script>", start);
  ASSERT_NE(end, std::string_view::npos);
  EXPECT_EQ(page.find("<script", end), std::string_view::npos) << "one script only";

  const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src " +
                             hash_source(page.substr(start, end - start)) + "\">";
  const auto at = page.find(policy);
  EXPECT_NE(at, std::string_view::npos) << "the policy must name the page's script by its hash";
  EXPECT_LT(at, page.find("<iframe")) << "the policy comes before the frame and the script";

  const auto frame_at = page.find("<iframe");
  const auto frame = page.substr(frame_at, page.find('>', frame_at) - frame_at);
  EXPECT_NE(frame.find(R"(sandbox="allow-scripts allow-same-origin allow-forms allow-popups")"),
            std::string_view::npos)
      << frame;
  EXPECT_EQ(frame.find("allow-modals"), std::string_view::npos) << frame;
}

}  // namespace
}  // namespace kestrova::server
