#include "util/stored_json.hpp"

#include "util/files.hpp"
#include "util/json.hpp"

namespace kestrova::util {

Result<std::optional<std::string>> read_stored_text(const std::filesystem::path& file) {
  if (!path_exists(file)) return std::optional<std::string>{};
  auto text = read_text_file(file);
  if (!text) return text.error();
  return std::optional<std::string>{std::move(*text)};
}

Result<> write_stored_json(const std::filesystem::path& file, const boost::json::value& value) {
  return write_file_atomic(file, to_pretty_json(value));
}

}  // namespace kestrova::util
