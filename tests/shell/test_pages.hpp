#pragma once
// The pages under tests/shell/pages, embedded like the user interface.
#include "shell/asset_table.hpp"

namespace kestrova::shell::testing {

AssetTable test_pages();

}  // namespace kestrova::shell::testing
