#pragma once
// The generated application context: what the shell needs that is fixed when the program is
// built. The configuration itself is compiled in (config/settings.hpp, config/permissions.hpp);
// the context adds the embedded user interface and the window icon, decoded to RGBA pixels.
#include <cstdint>
#include <vector>

#include "shell/asset_table.hpp"
#include "util/result.hpp"

namespace kestrova::shell::gtk {

struct AppContext {
  AssetTable assets;
  // The 32 × 32 window icon, RGBA, 4 bytes a pixel, rows without padding; empty: no icon.
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
};

// Fails when the interface has no "/index.html" or the icon ("/32x32.png" of `icons`, which may
// be empty) cannot be decoded.
Result<AppContext> build_context(AssetTable assets, AssetTable icons);

// build_context on a thread of its own with an 8 MiB stack, while the caller waits. Ends the
// process with status 101 when the thread cannot be created ("unable to create thread with 8MiB
// stack") or when building fails (one line on standard error).
AppContext build_context_on_own_thread(AssetTable assets, AssetTable icons);

}  // namespace kestrova::shell::gtk
