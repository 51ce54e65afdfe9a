#pragma once
// A sound server of the test's own: PulseAudio in a runtime folder of its own, with one null sink
// "mic" whose monitor is the default input, so that what is played into the sink is what the
// page's microphone hears. The application of this process is pointed at it before its web
// process starts.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::shell::testing {

class PrivatePulse {
 public:
  // Why no server can be started here (a program missing), or nothing.
  static std::optional<std::string> missing_programs();

  // Starts the server in `folder` (removed again with this object) and waits until it answers;
  // false when it never does.
  bool start(const std::filesystem::path& folder);
  bool running() const { return server_ > 0; }
  // Points this process's sound clients (and the processes it starts later) at the server.
  void use_in_this_process() const;
  // Plays `text`, spoken, into the sink over and over until the server goes away.
  bool speak(const std::string& text);
  // Ends the server as a desktop's restart of its sound service does, and waits until it is
  // gone.
  void end();

  PrivatePulse() = default;
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;
  ~PrivatePulse();

 private:
  std::filesystem::path folder_;
  pid_t server_ = -1;
  pid_t speaker_ = -1;
};

}  // namespace kestrova::shell::testing
