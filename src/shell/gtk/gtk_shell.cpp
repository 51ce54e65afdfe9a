#include "shell/gtk/gtk_shell.hpp"

#include <unistd.h>

#include <boost/json/serialize.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "config/permissions.hpp"
#include "config/settings.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/gl_probe.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/media_requests.hpp"
#include "shell/gtk/script_dialogs.hpp"
#include "shell/gtk/top_frame_guard.hpp"
#include "shell/gtk/web_process_watch.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/program_end.hpp"
#include "util/process.hpp"

namespace kestrova::shell::gtk {

namespace asio = boost::asio;
namespace json = boost::json;

struct GtkShell::Window {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;  // a reference of our own
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<FileDrop> drop;
  std::unique_ptr<WebProcessWatch> watch;
  std::vector<std::function<void()>> destroyed;

  ~Window() {
    watch.reset();
    drop.reset();
    bridge.reset();
    if (view) g_object_unref(view);
  }
};

namespace {

// The main window's frames may not leave for local files or other schemes, its top frame shows
// nothing but the application's own pages, and no other frame shows them; it opens no other
// window. A navigation does not tell which frame it is for, so the application's pages are kept
// to the top frame when their response comes.
gboolean on_main_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && main_window_may_load(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri =
          webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
      const bool top = webkit_response_policy_decision_is_main_frame_main_resource(response);
      if (uri != nullptr && (top ? main_window_may_show(uri) : main_window_frame_may_show(uri)))
        return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                            WindowRole role) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  g_object_ref_sink(view);
  answer_media_requests(view, role);
  if constexpr (config::use_dev_server) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  }
  return view;
}

// The audience window shows a 1920 x 1080 deck in a frame scaled down to fit. WebKit's compositor
// keeps tiles for the layers inside that frame only around the window's size taken as if unscaled
// (the cached transform of the deck's layers lacks the frame's scale), so a window smaller than
// the deck showed only the top-left 1536 x 1024 pixels of a composited deck. Painted without
// compositing, the whole scaled document is drawn each time.
void paint_without_compositing(WebKitWebView* view) {
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

GtkWidget* new_window(const std::string& title, int width, int height, GdkPixbuf* icon) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  if (icon != nullptr) gtk_window_set_icon(GTK_WINDOW(window), icon);
  return window;
}

// The process's own arguments, for a restart.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) args.emplace_back(config::product_name);
  return args;
}

}  // namespace

GtkShell::GtkShell() = default;

GtkShell::~GtkShell() {
  windows_.clear();
  if (icon_) g_object_unref(icon_);
}

void GtkShell::attach(WebKitWebContext* context, GdkPixbuf* icon) {
  context_ = context;
  if (icon) icon_ = GDK_PIXBUF(g_object_ref(icon));
}

GtkShell::Window& GtkShell::add_window(std::string label, WebKitUserContentManager* manager,
                                       WindowRole role) {
  auto window = std::make_unique<Window>();
  window->shell = this;
  window->label = std::move(label);
  window->view = new_web_view(context_, manager, role);
  Window& added = *window;
  windows_[added.label] = std::move(window);
  return added;
}

void GtkShell::on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  GtkShell* shell = window->shell;
  auto it = shell->windows_.find(window->label);
  if (it == shell->windows_.end() || it->second.get() != window) return;
  std::unique_ptr<Window> gone = std::move(it->second);
  shell->windows_.erase(it);
  const bool ends = closing_ends_program(gone->bridge != nullptr, shell->windows_.size());
  // The web processes end with the program: one whose page is stuck (on a sound server that went
  // away, say) would not end by itself once the program is gone.
  if (ends) {
    webkit_web_view_terminate_web_process(gone->view);
    for (const auto& [label, left] : shell->windows_)
      webkit_web_view_terminate_web_process(left->view);
  }
  for (auto& callback : gone->destroyed) callback();
  gone.reset();
  if (ends && shell->program_closed_) shell->program_closed_();
}

Result<> GtkShell::create_main_window(const MainWindowSpec& spec, const CommandRouter& router,
                                      const std::vector<std::string>& world_scripts) {
  if (windows_.contains(spec.label))
    return fail("a window with the label " + spec.label + " already exists");
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  Window& window = add_window(spec.label, manager.get(), WindowRole::main);
  composite_only_on_gpu(window.view);
  window.bridge =
      std::make_unique<Bridge>(manager.get(), window.view, router, world_scripts, &page_listeners_);
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(&on_main_decide_policy), nullptr);
  window.watch = watch_main_page(window.view);
  if (spec.file_drops) {
    Bridge* bridge = window.bridge.get();
    window.drop = std::make_unique<FileDrop>(
        GTK_WIDGET(window.view),
        [bridge](const json::object& p) { bridge->deliver(kDragDropEvent, json::serialize(p)); });
  }
  window.window = new_window(spec.title, spec.width, spec.height, icon_);
  show_script_dialogs(window.view, GTK_WINDOW(window.window));
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width;
  geometry.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
  g_signal_connect(window.window, "destroy", G_CALLBACK(&GtkShell::on_destroy), &window);
  g_signal_connect(window.window, "delete-event", G_CALLBACK(&GtkShell::on_main_delete), this);
  webkit_web_view_load_uri(window.view, spec.url.c_str());
  gtk_widget_show_all(window.window);
  return {};
}

Bridge* GtkShell::main_bridge() const {
  for (const auto& [label, window] : windows_) {
    if (window->bridge) return window->bridge.get();
  }
  return nullptr;
}

WebKitWebView* GtkShell::main_web_view() const {
  for (const auto& [label, window] : windows_) {
    if (window->bridge) return window->view;
  }
  return nullptr;
}

WebKitWebView* GtkShell::web_view(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->view;
}

GtkWindow* GtkShell::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
}

void GtkShell::on_program_closed(std::function<void()> callback) {
  program_closed_ = std::move(callback);
}

asio::awaitable<Result<>> GtkShell::create_window(WindowSpec spec) {
  return on_main<Result<>>([this, spec = std::move(spec)]() -> Result<> {
    if (context_ == nullptr) return fail("The window shell is not running");
    if (windows_.contains(spec.label))
      return fail("a window with the label " + spec.label + " already exists");
    // A plain web window: its own content manager, without the bridge or any command handler;
    // its top frame stays on the page it opens, and it shows no script dialog.
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    Window& window = add_window(spec.label, manager.get(), WindowRole::other);
    hold_first_page(window.view);
    answer_script_dialogs(window.view);
    paint_without_compositing(window.view);
    window.window = new_window(spec.title, spec.width, spec.height, icon_);
    window.watch = watch_plain_page(window.view, window.window);
    gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
    g_signal_connect(window.window, "destroy", G_CALLBACK(&GtkShell::on_destroy), &window);
    webkit_web_view_load_uri(window.view, spec.url.c_str());
    gtk_widget_show_all(window.window);
    return {};
  });
}

asio::awaitable<bool> GtkShell::has_window(std::string label) {
  return on_main<bool>([this, label = std::move(label)] { return windows_.contains(label); });
}

asio::awaitable<void> GtkShell::request_close(std::string label) {
  auto closing = on_main<bool>([this, label = std::move(label)] {
    auto it = windows_.find(label);
    if (it != windows_.end()) gtk_window_close(GTK_WINDOW(it->second->window));
    return true;
  });
  co_await std::move(closing);
}

asio::awaitable<bool> GtkShell::wait_destroyed(std::string label,
                                               std::chrono::milliseconds timeout) {
  return on_main_async<bool>([this, label = std::move(label), timeout](Done<bool> done) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return done(true);
    it->second->destroyed.push_back([done] { done(true); });
    auto* later = new Done<bool>(done);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(timeout.count()),
        [](gpointer data) -> gboolean {
          (*static_cast<Done<bool>*>(data))(false);
          return G_SOURCE_REMOVE;
        },
        later, [](gpointer data) { delete static_cast<Done<bool>*>(data); });
  });
}

asio::awaitable<bool> GtkShell::navigate_window(std::string label, std::string url) {
  return on_main<bool>([this, label = std::move(label), url = std::move(url)] {
    auto it = windows_.find(label);
    if (it == windows_.end()) return false;
    WebKitWebView* view = it->second->view;
    const char* shown = webkit_web_view_get_uri(view);
    if (shown != nullptr && url == shown) return true;
    // Only plain web windows hold their page; the main window's page is never moved from here.
    if (it->second->bridge) return false;
    load_in_held_view(view, url.c_str());
    return true;
  });
}

void GtkShell::emit(std::string event, json::value payload) {
  run_on_main([this, event = std::move(event), text = json::serialize(payload)] {
    if (Bridge* bridge = main_bridge()) bridge->deliver(event, text);
  });
}

void GtkShell::emit_to(std::string label, std::string event, json::value payload) {
  run_on_main(
      [this, label = std::move(label), event = std::move(event), text = json::serialize(payload)] {
        auto it = windows_.find(label);
        if (it != windows_.end() && it->second->bridge) it->second->bridge->deliver(event, text);
      });
}

void GtkShell::exit(int code) {
  // Below the default priority: replies, redraws and events already queued are handled first.
  auto* status = new int(code);
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        std::fflush(nullptr);
        std::_Exit(*static_cast<int*>(data));
      },
      status, [](gpointer data) { delete static_cast<int*>(data); });
}

Result<> GtkShell::open_url(std::string_view url) {
  const std::string address(url);
  if (!config::opener_scope_allows(address)) return fail("Not allowed to open URL " + address);
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw)) {
    GErrorPtr error(raw);
    return fail("Failed to open URL: " + error_text(error.get()));
  }
  return {};
}

void GtkShell::restart() {
  std::fflush(nullptr);
  // The executable's path, not /proc/self/exe: after an update has replaced the file, that link
  // names the old, deleted one.
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "/proc/self/exe";
  if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
  // No descriptor of this process (sockets of the local server, WebKit's channels) survives into
  // the restarted one: marking them close-on-exec here would miss any that another thread opens
  // meanwhile, so the new image closes them before it starts a thread (main.cpp).
  const Error failed = util::replace_process(exe, own_arguments());
  std::fprintf(stderr, "Failed to restart: %s\n", failed.text.c_str());
}

}  // namespace kestrova::shell::gtk
