#include "http/agent.hpp"

namespace kestrova::http {

std::shared_ptr<Client> AGENT() {
  // Never destroyed: a request may still run on some thread while the process exits.
  static const auto* const agent =
      new std::shared_ptr<Client>(std::make_shared<Client>(ClientSettings{
          .proxy = choose_proxy(proxy_environment()),
      }));
  return *agent;
}

}  // namespace kestrova::http
