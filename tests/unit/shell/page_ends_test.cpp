// What a window does when its page's web process keeps ending, and the line the main window then
// shows, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "shell/lost_page.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/page_ends.hpp"

namespace kestrova::shell {
namespace {

using namespace std::chrono_literals;

TEST(PageEnds, TheThirdEndWithinAMinuteGivesThePageUp) {
  using R = AfterPageEnd;
  const struct {
    const char* name;
    std::vector<std::chrono::milliseconds> ends;  // since the first
    std::vector<R> after;
  } cases[] = {
      {"one end", {0ms}, {R::reload}},
      {"three in quick succession", {0ms, 1ms, 2ms}, {R::reload, R::reload, R::give_up}},
      {"three within the minute", {0ms, 30s, 59'999ms}, {R::reload, R::reload, R::give_up}},
      // The first has left the minute when the third comes.
      {"a minute apart", {0ms, 30s, 60s}, {R::reload, R::reload, R::reload}},
      {"spread out", {0ms, 61s, 122s, 183s}, {R::reload, R::reload, R::reload, R::reload}},
      // What stood for the page ended too: nothing more, while three ends lie within the minute.
      {"after giving up",
       {0ms, 1s, 2s, 3s, 4s, 62s, 64s},
       {R::reload, R::reload, R::give_up, R::leave, R::leave, R::give_up, R::reload}},
      {"a quiet minute starts afresh",
       {0ms, 1s, 2s, 200s, 201s, 202s},
       {R::reload, R::reload, R::give_up, R::reload, R::reload, R::give_up}},
  };
  for (const auto& c : cases) {
    PageEnds ends;
    const auto start = PageEnds::Clock::time_point{} + 1000s;
    std::vector<R> after;
    for (auto at : c.ends) after.push_back(ends.ended(start + at));
    EXPECT_EQ(after, c.after) << c.name;
  }
}

TEST(LostPage, TheLineSaysWhyAndNamesTheDeck) {
  const struct {
    PageLoss loss;
    std::optional<std::string> deck;
    const char* line;
  } cases[] = {
      {PageLoss::ended, std::nullopt, "The presenter view stopped unexpectedly."},
      {PageLoss::ended, "/home/ada/talk.html", "The presenter view stopped unexpectedly."},
      {PageLoss::stopped_responding, "/home/ada/decks/Q3 review.html",
       "The deck \"Q3 review.html\" stopped responding, so its presentation was stopped."},
      {PageLoss::stopped_responding, "talk.html",
       "The deck \"talk.html\" stopped responding, so its presentation was stopped."},
      {PageLoss::stopped_responding, std::nullopt, "The presenter view stopped responding."},
      {PageLoss::stopped_responding, "/", "The presenter view stopped responding."},
  };
  for (const auto& c : cases) EXPECT_EQ(lost_page_line(c.loss, c.deck), c.line) << c.line;
}

TEST(LostPage, TheHomePageCarriesTheLineWhole) {
  const std::string page = home_page_with_notice("The deck \"a&b=c?#%.html\" stopped responding.");
  EXPECT_EQ(page, app_start_page() +
                      "?notice=The%20deck%20%22a%26b%3Dc%3F%23%25.html%22%20stopped%20responding.");
  EXPECT_TRUE(main_window_may_show(page));
}

}  // namespace
}  // namespace kestrova::shell
