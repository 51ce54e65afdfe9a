#pragma once
// When the main window's page is given up (it kept ending, or it stopped answering), the window
// shows the home screen with one line that says why. The line travels in the home page's address,
// as its "notice" parameter.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::shell {

// How long the main window's page may leave the window unanswered before it is ended.
inline constexpr std::chrono::seconds kUnansweredLimit{10};

enum class PageLoss {
  ended,               // its web process kept ending
  stopped_responding,  // it did not answer for kUnansweredLimit and was ended
};

// The line that says why: for a page that stopped answering it names the deck presented then (its
// file name), if one was.
std::string lost_page_line(PageLoss loss, const std::optional<std::string>& deck_path);

// The application's home page with the line.
std::string home_page_with_notice(std::string_view line);

}  // namespace kestrova::shell
