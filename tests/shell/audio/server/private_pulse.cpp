#include "private_pulse.hpp"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "util/process.hpp"

namespace kestrova::shell::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrograms[] = {"pulseaudio", "pactl", "paplay", "espeak-ng"};

struct Variable {
  const char* name;
  std::string value;
};

// Starts the program with the arguments and the variables set for it; it never outlives the
// test. Called while the test has one thread.
pid_t spawn(std::vector<std::string> arguments, const std::vector<Variable>& variables = {}) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const Variable& variable : variables) setenv(variable.name, variable.value.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

void end_child(pid_t& child) {
  if (child <= 0) return;
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  child = -1;
}

}  // namespace

std::optional<std::string> PrivatePulse::missing_programs() {
  std::string missing;
  for (const char* program : kPrograms) {
    gchar* found = g_find_program_in_path(program);
    if (found == nullptr) missing += std::string(missing.empty() ? "" : ", ") + program;
    g_free(found);
  }
  if (missing.empty()) return std::nullopt;
  return "no " + missing + " here (scripts/setup installs pulseaudio, pulseaudio-utils and " +
         "espeak-ng)";
}

bool PrivatePulse::start(const fs::path& folder) {
  folder_ = folder;
  fs::create_directories(folder_ / "pulse");
  fs::permissions(folder_, fs::perms::owner_all);
  // No client starts a server of its own in place of this one once it is gone.
  std::ofstream(folder_ / "client.conf") << "autospawn = no\n";
  use_in_this_process();
  server_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-target=file:" + (folder_ / "server.log").string(), "-L",
                   "module-null-sink sink_name=speech", "-L",
                   "module-remap-source master=speech.monitor source_name=mic "
                   "source_properties=device.description=Microphone",
                   "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" +
                       (folder_ / "pulse" / "native").string()},
                  // No session bus: a server holds a name there that a second one (of a test
                  // running beside this one) could not get, and would end.
                  {{"XDG_RUNTIME_DIR", folder_.string()},
                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_ / "no-bus").string()}});
  if (server_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto answered = util::run_quietly("pactl", {"info"});
    if (answered && *answered == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void PrivatePulse::use_in_this_process() const {
  setenv("PULSE_SERVER", ("unix:" + (folder_ / "pulse" / "native").string()).c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (folder_ / "pulse").c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", (folder_ / "client.conf").c_str(), 1);
}

bool PrivatePulse::speak(const std::string& text) {
  const fs::path speech = folder_ / "speech.wav";
  const auto made = util::run_quietly("espeak-ng", {"-w", speech.string(), text});
  if (!made || *made != 0) return false;
  // "$0" is the file: the loop ends with the first play that fails, when the server has gone.
  speaker_ = spawn({"sh", "-c", "while paplay -d speech \"$0\"; do :; done", speech.string()});
  return speaker_ > 0;
}

void PrivatePulse::end() {
  end_child(server_);
  end_child(speaker_);
}

PrivatePulse::~PrivatePulse() {
  end();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

}  // namespace kestrova::shell::testing
