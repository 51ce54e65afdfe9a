#pragma once
// The files of this folder compiled into the program, looked up by file name
// ("audience.html", "presenter.js", "single-slide.html"). The bytes live for the whole program.
#include <optional>
#include <string_view>

namespace kestrova::server {

std::optional<std::string_view> embedded_page(std::string_view name);

}  // namespace kestrova::server
