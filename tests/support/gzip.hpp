#pragma once
// gzip-compresses bytes, as a release's update file is made.
#include <string>
#include <string_view>

namespace kestrova::test {

std::string gzip(std::string_view data);

}  // namespace kestrova::test
