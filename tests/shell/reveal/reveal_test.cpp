// reveal_in_folder of the GTK shell: a file manager on the session bus is asked to show the file
// by its URI; without one, the folder is opened with the default handler for folders, again by
// URI. Run on a private session bus (dbus-run-session), where no file manager answers.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"
#include "support/descriptors.hpp"
#include "support/folder_recorder.hpp"

namespace kestrova::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string uri_of(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// The default application for folders is a script that writes its arguments to a file.
class RevealTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "reveal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = new fs::path(fs::canonical(pattern));
    recorder_ = new test::FolderRecorder(*root_);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete recorder_;
    delete root_;
  }
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      GTEST_SKIP() << "needs a session bus: run under dbus-run-session";
    fs::remove(*root_ / "args");
    folder_ = *root_ / "-n decks" / "talk one";  // a blank and a leading "-" on the way
    fs::create_directories(folder_);
  }

  // The recorder's arguments, once it has run (empty when it did not run in time).
  std::string recorded(std::chrono::milliseconds timeout = 60s) {
    return recorder_->wait_for_arguments(timeout);
  }

  static fs::path* root_;
  static test::FolderRecorder* recorder_;
  fs::path folder_;
  GtkShell shell_;
};
fs::path* RevealTest::root_ = nullptr;
test::FolderRecorder* RevealTest::recorder_ = nullptr;

TEST_F(RevealTest, WithoutFileManagerOpensTheFolderByUri) {
  const struct {
    const char* name;
    fs::path path;
    fs::path opened;
  } cases[] = {
      {"existing file", folder_ / "deck.html", folder_},
      {"missing file", folder_ / "gone.html", folder_},
      {"missing folder on the way", folder_ / "no" / "such" / "deck.html", folder_},
      {"a folder", folder_, folder_.parent_path()},
      // A file where a folder should be is never opened: its default handler might run it.
      {"below a file", folder_ / "tool.jar" / "x", folder_},
      {"deeper below a file", folder_ / "tool.jar" / "no" / "deck.html", folder_},
  };
  std::ofstream(folder_ / "deck.html") << "<html></html>";
  std::ofstream(folder_ / "tool.jar") << "PK";
  for (const auto& c : cases) {
    fs::remove(*root_ / "args");
    auto revealed = shell_.reveal_in_folder(c.path.string());
    ASSERT_TRUE(revealed) << c.name << ": " << revealed.error().text;
    // Handed over as a URI; GIO may give a local folder to the handler as its path instead.
    const std::string got = recorded();
    EXPECT_TRUE(got == uri_of(c.opened) + "\n" || got == c.opened.string() + "\n")
        << c.name << ": " << got;
  }
}

TEST_F(RevealTest, TheFolderHandlerGetsOnlyTheStandardStreams) {
  // A descriptor without close-on-exec, as a library might leave one.
  const int leaked = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(leaked, 0);
  fs::remove(recorder_->descriptors());
  auto revealed = shell_.reveal_in_folder((folder_ / "deck.html").string());
  ASSERT_TRUE(revealed) << revealed.error().text;
  ASSERT_NE(recorded(), "");
  std::ifstream in(recorder_->descriptors());
  const std::string listing{std::istreambuf_iterator<char>(in), {}};
  ::close(leaked);
  EXPECT_EQ(test::listed_descriptors(listing), "0 1 2") << listing;
}

TEST_F(RevealTest, NulInThePathIsRefused) {
  auto revealed = shell_.reveal_in_folder(std::string("/tmp/a\0b.html", 13));
  ASSERT_FALSE(revealed);
  EXPECT_EQ(revealed.error().text,
            "Failed to reveal in file manager: the path contains a NUL character");
}

// A file manager of our own on the bus, answering ShowItems in a thread of its own.
class FakeFileManager {
 public:
  FakeFileManager() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~FakeFileManager() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.FileManager1'>"
      "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
      "<arg type='s' name='StartupId' direction='in'/></method>"
      "</interface></node>";

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto* self = static_cast<FakeFileManager*>(data);
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    std::string call = std::string(method) + " startup=\"" + startup + "\"";
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) call += std::string(" ") + uri;
    g_variant_iter_free(uris);
    {
      std::lock_guard lock(self->mutex_);
      self->calls_.push_back(call);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable{&on_call, nullptr, nullptr, {}};
    if (bus && node) {
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        owned_ = answer == 1;  // the primary owner
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    if (node) g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool owned_ = false;
  std::vector<std::string> calls_;
};

TEST_F(RevealTest, FileManagerOnTheBusIsAskedByUri) {
  FakeFileManager manager;
  ASSERT_TRUE(manager.owned());
  const fs::path deck = folder_ / "deck.html";
  auto revealed = shell_.reveal_in_folder(deck.string());
  ASSERT_TRUE(revealed) << revealed.error().text;
  EXPECT_EQ(manager.calls(), std::vector<std::string>{"ShowItems startup=\"\" " + uri_of(deck)});
  EXPECT_EQ(recorded(500ms), "");  // no folder opened besides
}

}  // namespace
}  // namespace kestrova::shell::gtk
