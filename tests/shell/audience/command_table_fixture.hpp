#pragma once
// The audience window tests' base: the window tests' application harness with the real command
// table over a server state of its own, the audience window it opens, and a scratch folder for the
// test's decks. Each test ends with the window closed and the presentation stopped.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "commands.hpp"
#include "harness.hpp"
#include "server/state.hpp"

namespace kestrova::shell::testing {

class CommandTableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
    table_ = build_command_table(
        CommandContext{server::ServerState::create(), &harness_->shell(), &harness_->runtime()});
    folder_ = std::filesystem::temp_directory_path() /
              ("kestrova-audience-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    if (harness_ == nullptr) return;
    if (audience_view() != nullptr) {
      call("close_audience_window");
      harness_->await(harness_->shell().wait_destroyed("audience", kStateTimeout));
    }
    call("stop_presentation");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  ipc::Outcome call(const std::string& name, const std::string& args_json = "{}") {
    return harness_->call(table_, name, args_json);
  }

  WebKitWebView* audience_view() { return harness_->shell().web_view("audience"); }

  Harness* harness_ = nullptr;
  ipc::CommandTable table_;
  std::filesystem::path folder_;
};

}  // namespace kestrova::shell::testing
