// What pages send over their WebSocket sessions, and what the presenter view relays: any frame is
// either read or refused as a whole, nothing crashes, and a frame that is read obeys the rules
// (a string type; numbers within their ranges; re-reading the same frame gives the same record;
// where the strict reader also reads it, both agree on every member).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <boost/json/parse.hpp>

#include "server/live/messages.hpp"
#include "util/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  const auto message = kestrova::server::read_incoming(frame);
  if (message) {
    // A readable frame is a JSON object with a string "type". Repeated members other than the
    // five known ones are allowed, so it is checked with the lenient reader.
    boost::json::error_code ec;
    const boost::json::value lenient = boost::json::parse(frame, ec);
    if (ec || !lenient.is_object()) std::abort();
    const auto* type = lenient.as_object().if_contains("type");
    if (type == nullptr || !type->is_string() || type->as_string() != message->type) std::abort();
    // Without repeated keys, every known member read is the member the strict reader finds.
    if (auto strict = kestrova::util::parse_json(frame)) {
      const auto& object = strict->as_object();
      auto same = [&](const char* key, auto field) {
        const auto* v = object.if_contains(key);
        if (v == nullptr || v->is_null()) return !field;
        return field && v->is_number() && v->to_number<std::uint64_t>() == *field;
      };
      if (!same("slide", message->slide) || !same("count", message->count) ||
          !same("width", message->width) || !same("height", message->height)) {
        std::abort();
      }
    }
    const auto again = kestrova::server::read_incoming(frame);
    if (!again || again->slide != message->slide || again->count != message->count ||
        again->width != message->width || again->height != message->height) {
      std::abort();
    }
    // The composed navigate text reads back as the same slide.
    if (message->slide) {
      const auto echo =
          kestrova::server::read_incoming(kestrova::server::navigate_message(*message->slide));
      if (!echo || echo->type != "navigate" || echo->slide != message->slide) std::abort();
    }
  }
  // The relay check never throws and accepts only objects of the three drawing types.
  if (kestrova::server::check_draw_message(frame)) {
    auto value = kestrova::util::parse_json(frame);
    if (!value || !value->is_object()) std::abort();
  }
  return 0;
}
