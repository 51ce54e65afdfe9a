#include "library/format_cache.hpp"

#include <sys/stat.h>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <vector>

#include "deck/parser.hpp"
#include "util/data_dir.hpp"
#include "util/files.hpp"
#include "util/json.hpp"

namespace kestrova::library {

namespace json = boost::json;

namespace {

constexpr const char* kFileName = "format_cache.json";

// Reads the file form straight into the map, without building a JSON tree first: the cache may
// hold tens of thousands of entries and is loaded by every listing command. It refuses what the
// strict reader refuses (repeated keys at any depth) and what is no map of entries.
class CacheHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  FormatCache cache;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  // Depth 0 is outside the document, 1 inside the map, 2 inside an entry.
  bool on_object_begin(json::error_code& ec) {
    if (depth_ == 1) begin_entry();
    if (typed_field()) return refuse(ec);
    if (depth_ >= 1) keys_.emplace_back();
    ++depth_;
    return true;
  }
  bool on_object_end(std::size_t, json::error_code& ec) {
    --depth_;
    if (depth_ >= 1) keys_.pop_back();
    return depth_ == 1 ? end_entry(ec) : true;
  }
  bool on_array_begin(json::error_code& ec) {
    if (depth_ < 2 || typed_field()) return refuse(ec);
    keys_.emplace_back();  // keeps keys_ in step with the open containers
    ++depth_;
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) {
    --depth_;
    keys_.pop_back();
    return true;
  }

  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
    text_.append(s.data(), s.size());
    if (depth_ == 1) {
      // The entry is filled in when its object closes; a document that fails is dropped whole.
      auto [at, added] = cache.try_emplace(std::move(text_));
      text_.clear();
      if (!added) return refuse(ec);
      entry_ = &at->second;
      return true;
    }
    std::vector<std::string>& seen = keys_.back();
    if (std::find(seen.begin(), seen.end(), text_) != seen.end()) return refuse(ec);
    if (depth_ == 2) {
      field_ = text_ == "format" ? Field::format : text_ == "mtime" ? Field::mtime : Field::other;
    }
    seen.push_back(std::move(text_));
    text_.clear();
    return true;
  }

  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    if (depth_ == 2 && field_ == Field::format) text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code& ec) {
    if (depth_ != 2 || field_ == Field::other) return scalar(ec);
    if (field_ != Field::format) return refuse(ec);
    text_.append(s.data(), s.size());
    format_ = std::move(text_);
    text_.clear();
    return true;
  }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code& ec) {
    if (depth_ == 2 && field_ == Field::mtime) {
      mtime_ = u;
      return true;
    }
    return depth_ == 2 && field_ == Field::format ? refuse(ec) : scalar(ec);
  }
  bool on_int64(std::int64_t i, json::string_view, json::error_code& ec) {
    if (i >= 0) return on_uint64(static_cast<std::uint64_t>(i), {}, ec);
    return typed_field() ? refuse(ec) : scalar(ec);
  }
  bool on_double(double, json::string_view, json::error_code& ec) { return other_value(ec); }
  bool on_bool(bool, json::error_code& ec) { return other_value(ec); }
  bool on_null(json::error_code& ec) { return other_value(ec); }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  enum class Field { format, mtime, other };

  bool typed_field() const { return depth_ == 2 && field_ != Field::other; }
  bool other_value(json::error_code& ec) { return typed_field() ? refuse(ec) : scalar(ec); }
  // A scalar is fine inside an entry's unknown members, never as the document or an entry.
  bool scalar(json::error_code& ec) { return depth_ >= 2 ? true : refuse(ec); }
  static bool refuse(json::error_code& ec) {
    ec = json::make_error_code(json::error::syntax);
    return false;
  }

  void begin_entry() {
    format_.reset();
    mtime_.reset();
    field_ = Field::other;
  }
  bool end_entry(json::error_code& ec) {
    if (!format_ || !mtime_) return refuse(ec);
    *entry_ = FormatCacheEntry{std::move(*format_), *mtime_};
    return true;
  }

  int depth_ = 0;
  Field field_ = Field::other;
  std::string text_;
  FormatCacheEntry* entry_ = nullptr;  // of the path just read
  std::optional<std::string> format_;
  std::optional<std::uint64_t> mtime_;
  std::vector<std::vector<std::string>> keys_;  // keys seen, per open container below an entry
};

// A JSON string literal, as the shared writer spells it.
void append_json_string(std::string& out, std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (!plain) {
    out += util::to_json(json::string(text));
    return;
  }
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

}  // namespace

std::optional<FormatCache> read_format_cache(std::string_view text) {
  // The parser checks the UTF-8 of every string; outside strings JSON allows ASCII only.
  json::basic_parser<CacheHandler> parser(json::parse_options{});
  parser.handler().cache.reserve(text.size() / 96);
  json::error_code ec;
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (ec) return std::nullopt;
  const std::string_view rest = text.substr(used);
  if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  return std::move(parser.handler().cache);
}

// The pretty form of the shared writer, written directly: two-space indentation, ": " after keys.
std::string format_cache_text(const FormatCache& cache) {
  if (cache.empty()) return "{}";
  std::string out;
  out.reserve(cache.size() * 96);
  out.push_back('{');
  bool first = true;
  for (const auto& [path, entry] : cache) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    append_json_string(out, path);
    out += ": {\n    \"format\": ";
    append_json_string(out, entry.format);
    out += ",\n    \"mtime\": ";
    out += std::to_string(entry.mtime);
    out += "\n  }";
  }
  out += "\n}";
  return out;
}

FormatCache load_format_cache() {
  auto folder = util::data_dir();
  if (!folder) return {};
  auto text = util::read_file(*folder / kFileName);  // read_format_cache checks the UTF-8
  if (!text) return {};
  auto cache = read_format_cache(*text);
  if (!cache) return {};
  return std::move(*cache);
}

void save_format_cache(const FormatCache& cache) {
  auto folder = util::data_dir();
  if (!folder) return;
  // The atomic writer makes its temporary file in the data folder, so without the folder this
  // fails and nothing is saved, as intended.
  (void)util::write_file_atomic(*folder / kFileName, format_cache_text(cache));
}

std::string detect_format_cached(const std::string& path, FormatCache& cache) {
  // A path with a NUL byte in it names no file (the system would see only its beginning).
  struct stat info {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 ||
      info.st_mtim.tv_sec < 0) {
    return "unknown";
  }
  return detect_format_cached(path, static_cast<std::uint64_t>(info.st_mtim.tv_sec), cache);
}

std::string detect_format_cached(const std::string& path, std::uint64_t mtime, FormatCache& cache) {
  if (auto found = cache.find(path); found != cache.end() && found->second.mtime == mtime) {
    return found->second.format;
  }
  std::string format = "unknown";
  if (auto text = util::read_text_file(path)) {
    format = std::string(deck::slide_format_name(deck::detect_format(*text)));
  }
  cache.insert_or_assign(path, FormatCacheEntry{format, mtime});
  return format;
}

}  // namespace kestrova::library
