#pragma once
// The two routes of image slots: "/upload-image" stores an uploaded image for a slot in the deck's
// "assets" folder and announces it with "image_updated"; "/image-manifest" lists the stored images
// as slot id to image path.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace kestrova::server {

struct ServerState;

// POST "/upload-image". `header` has read the request's header (with no body limit of its own:
// the 20 MiB limit is counted here while the body arrives); the body is read from `stream` and
// `buffer`, and `header` is left moved-from. File work runs on `blocking`. When the body was not
// read to its end the answer asks to close the connection.
boost::asio::awaitable<boost::beast::http::response<boost::beast::http::string_body>>
handle_upload_image(boost::beast::tcp_stream& stream, boost::beast::flat_buffer& buffer,
                    boost::beast::http::request_parser<boost::beast::http::empty_body>& header,
                    ServerState& state, boost::asio::any_io_executor blocking);

// GET (and HEAD) "/image-manifest".
boost::asio::awaitable<boost::beast::http::response<boost::beast::http::string_body>>
handle_image_manifest(ServerState& state, boost::asio::any_io_executor blocking);

}  // namespace kestrova::server
