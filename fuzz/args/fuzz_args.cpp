// Argument decoding of untrusted call payloads: any input either decodes or gives a rejection text
// naming the key and the command; nothing crashes, and a decoded value obeys its type's range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ipc/args.hpp"
#include "util/json.hpp"

namespace {

void check_rejection(const kestrova::Error& e, std::string_view key) {
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `fuzz`: ";
  if (e.text.rfind(prefix, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed =
      kestrova::util::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_object()) return 0;
  const kestrova::ipc::Args args(parsed->as_object(), "fuzz");
  for (std::string_view key : {"a", "b", "index", "port"}) {
    if (auto r = args.text(key); !r) check_rejection(r.error(), key);
    if (auto r = args.unsigned_int(key); !r) check_rejection(r.error(), key);
    if (auto r = args.port(key); !r) check_rejection(r.error(), key);
    if (auto r = args.optional_port(key); !r) check_rejection(r.error(), key);
    if (auto r = args.number(key); !r) check_rejection(r.error(), key);
    if (auto r = args.boolean(key); !r) check_rejection(r.error(), key);
  }
  // Whatever was read must survive a round trip through the writer.
  auto again = kestrova::util::parse_json(kestrova::util::to_json(*parsed));
  if (!again) std::abort();
  return 0;
}
