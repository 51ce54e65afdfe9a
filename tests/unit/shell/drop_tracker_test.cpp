#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "shell/drop_tracker.hpp"

namespace kestrova::shell {
namespace {

std::vector<std::string> texts(const DropTracker::Step& step) {
  std::vector<std::string> out;
  for (const auto& e : step.events) out.push_back(boost::json::serialize(e));
  return out;
}

using Texts = std::vector<std::string>;

TEST(DropTracker, EnterOverDrop) {
  DropTracker t;
  auto s = t.motion(10, 20);
  EXPECT_TRUE(s.request_data);
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(texts(t.motion(11, 21)), Texts{});  // still waiting for the file list
  s = t.data({"/a b.html", "/c.htm"});
  EXPECT_EQ(texts(s),
            Texts{R"({"type":"enter","paths":["/a b.html","/c.htm"],"position":{"x":11,"y":21}})"});
  EXPECT_EQ(texts(t.motion(30, 40)), Texts{R"({"type":"over","position":{"x":30,"y":40}})"});
  // GTK reports a leave right before the drop: it is not a leave.
  t.leave();
  s = t.drop(31, 41);
  EXPECT_TRUE(s.finish);
  EXPECT_EQ(texts(s),
            Texts{R"({"type":"drop","paths":["/a b.html","/c.htm"],"position":{"x":31,"y":41}})"});
  EXPECT_EQ(texts(t.settle()), Texts{});
  EXPECT_FALSE(t.active());
}

TEST(DropTracker, LeaveWithoutDrop) {
  DropTracker t;
  t.motion(1, 2);
  t.data({"/a.html"});
  t.leave();
  EXPECT_EQ(texts(t.settle()), Texts{R"({"type":"leave"})"});
  EXPECT_FALSE(t.active());
  // The next drag starts afresh and asks for its own list.
  EXPECT_TRUE(t.motion(5, 5).request_data);
}

TEST(DropTracker, LeaveThenComingBackIsNoLeave) {
  DropTracker t;
  t.motion(1, 2);
  t.data({"/a.html"});
  t.leave();
  EXPECT_EQ(texts(t.motion(3, 4)), Texts{R"({"type":"over","position":{"x":3,"y":4}})"});
  EXPECT_EQ(texts(t.settle()), Texts{});
  EXPECT_TRUE(t.active());
}

TEST(DropTracker, DropBeforeTheListArrives) {
  DropTracker t;
  t.motion(1, 2);
  auto s = t.drop(7, 8);
  EXPECT_FALSE(s.finish);
  EXPECT_FALSE(s.request_data);  // the list asked for at the enter completes the drop
  s = t.data({"/late.html"});
  EXPECT_TRUE(s.finish);
  EXPECT_EQ(texts(s), Texts{R"({"type":"drop","paths":["/late.html"],"position":{"x":7,"y":8}})"});
}

TEST(DropTracker, DropWithoutMotionAsksForTheList) {
  DropTracker t;
  auto s = t.drop(7, 8);
  EXPECT_TRUE(s.request_data);
  s = t.data({});
  EXPECT_TRUE(s.finish);
  EXPECT_EQ(texts(s), Texts{R"({"type":"drop","paths":[],"position":{"x":7,"y":8}})"});
}

TEST(DropTracker, LeaveBeforeTheListArrivesEmitsNothing) {
  DropTracker t;
  t.motion(1, 2);
  t.leave();
  EXPECT_EQ(texts(t.settle()), Texts{});
  EXPECT_EQ(texts(t.data({"/a.html"})), Texts{});  // a late list of a drag that left
}

}  // namespace
}  // namespace kestrova::shell
