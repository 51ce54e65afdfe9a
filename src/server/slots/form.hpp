#pragma once
// What an upload form holds, collected part by part as the multipart reader hands them over, and
// the checks that decide whether it can be stored.
#include <optional>
#include <string>
#include <string_view>

#include "server/slots/multipart.hpp"
#include "util/result.hpp"

namespace kestrova::server {

// "slot": the last "slot" part read to its end gives the slot text. "file": the file name's
// extension is taken when the part begins (and stays even when its bytes are cut off), the bytes
// count only once the part was read to its end. Every other part is read past.
class UploadForm final : public MultipartSink {
 public:
  void part_begin(const PartHeaders& headers) override;
  void part_data(std::string_view bytes) override;
  void part_end() override;

  const std::optional<std::string>& slot() const { return slot_; }
  const std::optional<std::string>& extension() const { return extension_; }
  const std::optional<std::string>& data() const { return data_; }

 private:
  enum class Part { other, slot, file };

  Part current_ = Part::other;
  std::optional<std::string> current_content_type_;
  std::string current_bytes_;
  std::optional<std::string> slot_;
  std::optional<std::string> extension_;
  std::optional<std::string> data_;
};

// An upload that passed every check.
struct CheckedUpload {
  std::string slot;
  std::string extension;
  std::string_view data;  // into the form
};

// The checks in their order; the error is the text of the 400 answer.
Result<CheckedUpload> check_upload(const UploadForm& form);

}  // namespace kestrova::server
