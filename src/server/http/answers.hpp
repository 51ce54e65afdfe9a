#pragma once
// The local server's answers: plain text, empty, or content of a given type, all HTTP/1.1.
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace kestrova::server {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// A plain-text answer ("text/plain; charset=utf-8").
Response text_answer(boost::beast::http::status status, std::string_view text);
// An answer without body and without content type.
Response empty_answer(boost::beast::http::status status);
// 200 with the body and its content type.
Response content_answer(std::string body, std::string_view content_type);

}  // namespace kestrova::server
