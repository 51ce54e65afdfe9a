/*
 * Reads and writes the update manifest, a JSON object. Its root holds a version, optional notes
 * and pub_date, and a platforms map whose entry for one platform gives a url and a Base64
 * signature. parse_manifest checks these in turn and returns the first failure. manifest_json
 * builds the same shape for a single platform and encodes the signature back to Base64.
 */
#include "updater/manifest.hpp"

#include <boost/json/object.hpp>

#include "updater/minisign.hpp"
#include "updater/semver.hpp"
#include "util/json.hpp"

namespace kestrova::updater {

namespace json = boost::json;

namespace {

Result<std::string> text_field(const json::object& object, std::string_view key,
                               std::string_view where) {
  const json::value* value = object.if_contains(key);
  // A missing key, a value that is not a string and an empty string all give the same failure.
  if (value == nullptr || !value->is_string() || value->as_string().empty())
    return fail("the manifest has no text `" + std::string(key) + "`" + std::string(where));
  return std::string(value->as_string());
}

std::optional<std::string> optional_text(const json::object& object, std::string_view key) {
  const json::value* value = object.if_contains(key);
  // A notes or pub_date that is not a string is ignored rather than rejected.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->as_string());
}

}  // namespace

Result<Release> parse_manifest(std::string_view text, std::string_view platform) {
  auto parsed = util::parse_json(text);
  if (!parsed) return fail("the manifest is not valid JSON: " + parsed.error().text);
  if (!parsed->is_object()) return fail("the manifest is not a JSON object");
  const json::object& root = parsed->as_object();
  Release release;
  auto version = text_field(root, "version", "");
  if (!version) return version.error();
  // The version is only checked for semantic-version form; the original text is stored, not the
  // parsed value.
  if (auto valid = parse_version(*version); !valid)
    return fail("the manifest's version is not a semantic version: " + *version);
  release.version = std::move(*version);
  release.notes = optional_text(root, "notes");
  release.pub_date = optional_text(root, "pub_date");
  const json::value* platforms = root.if_contains("platforms");
  // A missing or non-object platforms map and a missing platform key give the same failure as an
  // entry that is not an object.
  const json::value* entry = platforms != nullptr && platforms->is_object()
                                 ? platforms->as_object().if_contains(platform)
                                 : nullptr;
  if (entry == nullptr || !entry->is_object())
    return fail("the manifest names no update for " + std::string(platform));
  const std::string where = " for " + std::string(platform);
  auto url = text_field(entry->as_object(), "url", where);
  if (!url) return url.error();
  auto signature = text_field(entry->as_object(), "signature", where);
  if (!signature) return signature.error();
  // The signature is stored as decoded bytes, while the url is only required to be non-empty text.
  auto decoded = decode_base64(*signature);
  if (!decoded) return fail("the manifest's signature" + where + " is not Base64 text");
  release.url = std::move(*url);
  release.signature = std::move(*decoded);
  return release;
}

std::string manifest_json(const Release& release, std::string_view platform) {
  json::object entry;
  entry["signature"] = encode_base64(release.signature);
  entry["url"] = release.url;
  json::object platforms;
  platforms[platform] = std::move(entry);
  json::object root;
  root["version"] = release.version;
  // Absent notes and pub_date are left out of the output rather than written as null.
  if (release.notes) root["notes"] = *release.notes;
  if (release.pub_date) root["pub_date"] = *release.pub_date;
  root["platforms"] = std::move(platforms);
  return util::to_pretty_json(root);
}

}  // namespace kestrova::updater
