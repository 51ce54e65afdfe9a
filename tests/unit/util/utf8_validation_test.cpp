// UTF-8 validation.
#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace kestrova {
namespace {

TEST(Utf8Test, Validation) {
  EXPECT_TRUE(util::is_valid_utf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(util::is_valid_utf8("\xc0\x80"));          // overlong
  EXPECT_FALSE(util::is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(util::is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(util::is_valid_utf8("\xe2\x82"));          // cut short
  EXPECT_FALSE(util::is_valid_utf8("\x80"));
}

}  // namespace
}  // namespace kestrova
