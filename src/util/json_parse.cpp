/*
 * Parses text into a boost::json value with a handler that builds the tree itself, so it can
 * refuse repeated object keys. basic_parser calls StrictHandler for each token. The handler keeps
 * a stack of open arrays and objects, attaches each finished value to the innermost one and hands
 * the outermost to result. parse_json runs one pass over the whole text, then turns the parser's
 * stop point into a line and column for the error text.
 */
#include <boost/json/basic_parser_impl.hpp>

#include <vector>

#include "util/json.hpp"

namespace kestrova::util {

namespace json = boost::json;

namespace {

enum class StrictError { duplicate_key = 1 };

// Builds a json::value while refusing a key that an object already has.
class StrictHandler {
 public:
  // The largest size_t for each, so the handler puts no limit of its own on container or string
  // sizes.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  json::value result;
  // Holds the refused key once one is met; parse_json checks it first, to tell this error apart
  // from a syntax error.
  std::string duplicate;
  UniqueKeyRule unique = nullptr;  // null: every key is unique

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_array_begin(json::error_code&) {
    stack_.push_back(Frame{json::value(json::array_kind), {}});
    return true;
  }
  bool on_array_end(std::size_t, json::error_code& ec) { return close(ec); }
  bool on_object_begin(json::error_code&) {
    stack_.push_back(Frame{json::value(json::object_kind), {}});
    return true;
  }
  bool on_object_end(std::size_t, json::error_code& ec) { return close(ec); }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  // Strings and keys may arrive in parts; text_ gathers them until the last part and is then
  // emptied for the next one.
  bool on_string(json::string_view s, std::size_t, json::error_code& ec) {
    text_.append(s.data(), s.size());
    json::value v = json::string(text_);
    text_.clear();
    return add(std::move(v), ec);
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    text_.append(s.data(), s.size());
    Frame& top = stack_.back();
    // stack_.size() is the depth of the object receiving the key: 1 for the top-level object, 2
    // for an object inside it. A refused key stops the parse through the error code.
    if (top.container.as_object().contains(text_) &&
        (unique == nullptr || unique(stack_.size(), text_))) {
      duplicate = text_;
      ec = json::make_error_code(json::error::syntax);
      return false;
    }
    top.key = std::move(text_);
    text_.clear();
    return true;
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, json::error_code& ec) { return add(i, ec); }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code& ec) { return add(u, ec); }
  bool on_double(double d, json::string_view, json::error_code& ec) { return add(d, ec); }
  bool on_bool(bool b, json::error_code& ec) { return add(b, ec); }
  bool on_null(json::error_code& ec) { return add(nullptr, ec); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  struct Frame {
    json::value container;
    std::string key;
  };

  // With no open container, the value is the whole document. In an object it goes under the key
  // saved by on_key; emplace leaves an existing key alone, so an allowed repeat keeps its first
  // value.
  bool add(json::value v, json::error_code&) {
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Frame& top = stack_.back();
    if (top.container.is_array()) {
      top.container.as_array().push_back(std::move(v));
    } else {
      top.container.as_object().emplace(top.key, std::move(v));
    }
    return true;
  }

  bool close(json::error_code& ec) {
    json::value done = std::move(stack_.back().container);
    stack_.pop_back();
    return add(std::move(done), ec);
  }

  std::vector<Frame> stack_;
  std::string text_;
};

std::string place(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

Result<json::value> parse_json(std::string_view text) {
  return parse_json(text, nullptr);
}

Result<json::value> parse_json(std::string_view text, UniqueKeyRule unique) {
  json::basic_parser<StrictHandler> parser(json::parse_options{});
  parser.handler().unique = unique;
  json::error_code ec;
  // false marks the text as the whole input, so an unfinished document is an error rather than a
  // wait for more bytes.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (ec) {
    if (!parser.handler().duplicate.empty()) {
      return fail("duplicate key `" + parser.handler().duplicate + "`" + place(text, used));
    }
    // A document cut short is reported at the end of the text, whatever offset the parser stopped
    // at.
    if (ec == json::error::incomplete || used >= text.size()) {
      return fail("EOF while parsing a value" + place(text, text.size()));
    }
    return fail(ec.message() + place(text, used));
  }
  std::size_t end = used;
  while (end < text.size() &&
         (text[end] == ' ' || text[end] == '\n' || text[end] == '\r' || text[end] == '\t')) {
    ++end;
  }
  if (end != text.size()) return fail("trailing characters" + place(text, end));
  return std::move(parser.handler().result);
}

}  // namespace kestrova::util
