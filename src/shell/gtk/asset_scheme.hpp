#pragma once
// The application's own URL scheme: pages at kestrova://localhost/... are served from the embedded
// asset table, decompressed on every request (WebKit does not decode Brotli itself), with the
// path resolution of shell/asset_table.hpp and content types by extension. Only the main window's
// requests are served. A request does not tell which frame it comes from: the main window keeps
// these pages to its top frame when their response comes (gtk_shell.cpp), before any other frame
// shows one.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/asset_table.hpp"
#include "util/result.hpp"

namespace kestrova::shell::gtk {

// The asset's bytes as served: decompressed when stored compressed.
Result<std::string> decode_asset(const Asset& asset);

class AppScheme {
 public:
  // `serves(view)` tells whether a request of that web view may be answered.
  AppScheme(AssetTable assets, std::function<bool(WebKitWebView*)> serves);

  // Registers the scheme on the context (once per context, before any page loads), as a secure
  // scheme so its pages are secure contexts.
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  AssetTable assets_;
  std::function<bool(WebKitWebView*)> serves_;
};

}  // namespace kestrova::shell::gtk
