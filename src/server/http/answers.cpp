/*
 * Builds the local server's answers, each with version 11 (HTTP/1.1), differing only in status,
 * content type and body.
 */
#include "server/http/answers.hpp"

#include <utility>

#include <boost/beast/http/field.hpp>

namespace kestrova::server {

namespace http = boost::beast::http;

Response text_answer(http::status status, std::string_view text) {
  Response res{status, 11};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::string(text);
  return res;
}

Response empty_answer(http::status status) {
  // No Content-Type is set and the body stays empty.
  return Response{status, 11};
}

// The body is taken by value, so a caller's string can be moved in without a copy.
Response content_answer(std::string body, std::string_view content_type) {
  Response res{http::status::ok, 11};
  res.set(http::field::content_type, content_type);
  res.body() = std::move(body);
  return res;
}

}  // namespace kestrova::server
