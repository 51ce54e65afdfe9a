#pragma once
// The audience window tests' base: the window tests' application harness with the real command
// table over a server state of its own, and the audience window it opens.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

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
  }

  ipc::Outcome call(const std::string& name, const std::string& args_json = "{}") {
    return harness_->call(table_, name, args_json);
  }

  WebKitWebView* audience_view() { return harness_->shell().web_view("audience"); }

  Harness* harness_ = nullptr;
  ipc::CommandTable table_;
};

}  // namespace kestrova::shell::testing
