/*
 * UploadForm receives part_begin, part_data and part_end for each part and commits slot text or
 * file bytes only in part_end, so a part cut off leaves earlier values. check_upload then checks
 * them in order.
 */
#include "server/slots/form.hpp"

#include "server/slots/rules.hpp"

namespace kestrova::server {

void UploadForm::part_begin(const PartHeaders& headers) {
  current_bytes_.clear();
  current_content_type_.reset();
  current_ = Part::other;
  if (headers.name == "slot") {
    current_ = Part::slot;
    current_content_type_ = headers.content_type;
  } else if (headers.name == "file") {
    current_ = Part::file;
    if (headers.file_name) {
      // A missing or unrecognised file name keeps any extension taken from an earlier file part.
      if (auto extension = upload_extension(*headers.file_name)) extension_ = std::move(extension);
    }
  }
}

void UploadForm::part_data(std::string_view bytes) {
  if (current_ != Part::other) current_bytes_.append(bytes);
}

void UploadForm::part_end() {
  if (current_ == Part::slot) {
    // Each completed slot part replaces the previous text, so the last one wins.
    slot_ = decode_part_text(current_bytes_, current_content_type_);
  } else if (current_ == Part::file) {
    data_ = std::move(current_bytes_);
  }
  current_bytes_ = std::string();
  current_ = Part::other;
}

Result<CheckedUpload> check_upload(const UploadForm& form) {
  if (!form.slot() || !is_valid_slot_id(*form.slot())) return fail("Invalid or missing slot name");
  if (!form.data() || form.data()->empty()) return fail("No file uploaded");
  if (!form.extension() || !is_image_extension(*form.extension())) {
    return fail("Unsupported file type");
  }
  if (!validate_image_bytes(*form.data(), *form.extension())) {
    return fail("File content does not match extension");
  }
  // data views the form's bytes, so the form must outlive the CheckedUpload.
  return CheckedUpload{*form.slot(), *form.extension(), *form.data()};
}

}  // namespace kestrova::server
