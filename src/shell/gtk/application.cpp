/*
 * Drives the GTK application's start-up. build initialises GTK, registers the two built-in plugins
 * and the app scheme on a new WebKit context, and attaches the shell. ready builds the plugin
 * dispatcher, creates the main window with the plugins' page scripts and runs the setup hook. run
 * sets up the ways the program can end, schedules ready, enters the event loop and exits the
 * process after it. All plugins add commands to one shared table, and its dispatcher is rebuilt
 * whenever a plugin is added after ready.
 */
#include "shell/gtk/application.hpp"

#include <cstdio>
#include <cstdlib>

#include "config/settings.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/program_signals.hpp"
#include "shell/navigation_policy.hpp"

namespace kestrova::shell::gtk {

namespace {

GdkPixbuf* icon_from(const AppContext& context) {
  // Without icon data there is no window icon, and a null pixbuf is passed to the shell.
  if (context.icon_rgba.empty()) return nullptr;
  GBytes* bytes = g_bytes_new(context.icon_rgba.data(), context.icon_rgba.size());
  // The rows are packed RGBA with 8 bits per channel and alpha, so the stride is width * 4: a
  // 32-pixel-wide icon has 128-byte rows.
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, context.icon_width,
                                context.icon_height, context.icon_width * 4);
  // The pixbuf keeps its own reference to the bytes, so releasing this one does not free them.
  g_bytes_unref(bytes);
  return icon;
}

}  // namespace

Application::Application(util::Runtime& runtime) : runtime_(runtime) {}

Application::~Application() {
  if (web_context_) g_object_unref(web_context_);
}

void Application::plugin(Plugin plugin) {
  if (plugin.commands) plugin.commands(plugin_table_);
  // Before ready, a plugin only fills the table; ready builds the dispatcher then and collects the
  // page scripts from plugins_.
  if (ready_) {
    if (Bridge* bridge = shell_.main_bridge(); bridge && !plugin.page_script.empty())
      bridge->add_world_script(plugin.page_script);
    // Calls are routed on the main thread, like this, so the table can be replaced here.
    plugin_dispatcher_.emplace(plugin_table_, runtime_.commands(), runtime_.runtime());
    router_.set_plugins(&*plugin_dispatcher_);
  }
  plugins_.push_back(std::move(plugin));
}

void Application::setup(SetupHook hook) {
  setup_ = std::move(hook);
}

void Application::command_handler(const ipc::Dispatcher& dispatcher) {
  router_.set_commands(&dispatcher);
}

Result<> Application::build(AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) return fail("GTK could not be initialised: no display");
  set_main_thread();
  context_ = std::move(context);
  plugin(app_plugin());
  plugin(event_plugin(shell_));

  web_context_ = webkit_web_context_new();
  // The predicate reads shell_ on each request, so it always compares with the view the shell
  // reports as main at that moment.
  scheme_ = std::make_unique<AppScheme>(context_.assets, [this](WebKitWebView* view) {
    return view != nullptr && view == shell_.main_web_view();
  });
  scheme_->register_on(web_context_);
  GObjectPtr<GdkPixbuf> icon(icon_from(context_));
  shell_.attach(web_context_, icon.get());
  return {};
}

Result<> Application::ready() {
  // The dispatcher is built only here, after the plugins given before build and the two built-ins
  // have filled the table.
  plugin_dispatcher_.emplace(plugin_table_, runtime_.commands(), runtime_.runtime());
  router_.set_plugins(&*plugin_dispatcher_);

  const auto& config = config::main_window;
  MainWindowSpec spec{
      std::string(config.label), std::string(config.title), config.width,      config.height,
      config.min_width,          config.min_height,         config.file_drops, app_start_page()};
  std::vector<std::string> scripts;
  for (const Plugin& p : plugins_) {
    if (!p.page_script.empty()) scripts.push_back(p.page_script);
  }
  if (auto created = shell_.create_main_window(spec, router_, scripts); !created) return created;
  // This is set before the setup hook, so plugins the hook adds update the dispatcher and the
  // bridge at once.
  ready_ = true;
  if (setup_) {
    if (auto set_up = setup_(*this); !set_up) return set_up;
  }
  return {};
}

void Application::run() {
  shell_.on_program_closed([] { gtk_main_quit(); });
  end_program_on_signals([this] { shell_.end_program(); });
  if (!ready_) {
    // ready is deferred to the loop's first idle callback; since no caller is left to return an
    // error to, a failure is printed and the process exits with 101.
    g_idle_add(
        [](gpointer self) -> gboolean {
          if (auto started = static_cast<Application*>(self)->ready(); !started) {
            std::fprintf(stderr, "error while running the application: %s\n",
                         started.error().text.c_str());
            std::exit(101);
          }
          return G_SOURCE_REMOVE;
        },
        this);
  }
  gtk_main();
  // Nothing is torn down: an open presentation server simply ends with the process.
  std::fflush(nullptr);
  // _Exit runs no static destructors or atexit handlers, and the Application destructor never
  // runs, so only the output flushed just before is written.
  std::_Exit(0);
}

}  // namespace kestrova::shell::gtk
