#pragma once
// The files built into the program: the user interface (the Vite build in ui/dist) and the
// application icons.
#include "shell/asset_table.hpp"

namespace kestrova::shell::assets {

// "/index.html", "/assets/...", "/fonts/...": what the main window's pages are served from.
AssetTable ui_assets();

// "/32x32.png": the window icon.
AssetTable app_icons();

}  // namespace kestrova::shell::assets
