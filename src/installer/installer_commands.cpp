#include "installer/installer_commands.hpp"

#include <boost/asio/strand.hpp>
#include <boost/json/string.hpp>

#include "http/agent.hpp"
#include "installer/git_check.hpp"
#include "installer/latest_version.hpp"
#include "installer/skill_status.hpp"
#include "util/async/blocking.hpp"

namespace kestrova::installer {

namespace asio = boost::asio;
namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

void register_installer_commands(ipc::CommandTable& table, asio::any_io_executor blocking,
                                 std::string manifest_url) {
  table.add_sync("get_skill_status", [](const Args&) -> Outcome {
    auto status = get_skill_status();
    if (!status) return status.error();
    return to_json_value(*status);
  });

  // Both wait on something outside: the network, a child program. They run on the blocking pool,
  // so that the other commands never wait for them, each on a strand of its own, so that repeated
  // calls to a slow host hold one pool thread, not all of them. The work is named before it is
  // awaited: GCC 12 destroys a lambda written inline in the co_await expression twice.
  const asio::any_io_executor version_checks = asio::make_strand(blocking);
  const asio::any_io_executor git_checks = asio::make_strand(blocking);

  table.add_async("get_latest_version",
                  [manifest_url, version_checks](const Args&) -> asio::awaitable<Outcome> {
                    auto work = [manifest_url]() -> Outcome {
                      auto version = get_latest_version(*http::AGENT(), manifest_url);
                      if (!version) return version.error();
                      return json::value(json::string(*version));
                    };
                    co_return co_await util::run_blocking(version_checks, std::move(work));
                  });

  table.add_async("check_git_available", [git_checks](const Args&) -> asio::awaitable<Outcome> {
    auto work = []() -> Outcome { return json::value(check_git_available()); };
    co_return co_await util::run_blocking(git_checks, std::move(work));
  });
}

}  // namespace kestrova::installer
