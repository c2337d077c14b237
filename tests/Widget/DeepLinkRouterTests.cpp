#include "VantrelCore/Widget/DeepLinkRouter.hpp"
#include "VantrelCore/Widget/GapWidgetModel.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

/// What the router holds, as the observer sees it each time it is told of a change.
using RouterState = std::pair<std::int64_t, std::optional<std::string>>;

class ObservedRouter {
public:
  ObservedRouter() {
    router.onChange = [this] {
      published.emplace_back(router.todayRequestToken(), router.pendingFocusGapID());
    };
  }

  DeepLinkRouter router;
  std::vector<RouterState> published;
};

TEST(DeepLinkRouter, AFreshRouterOpensTodayForItsOwnLinksOnly) {
  const struct {
    const char* url;
    bool understood;
    std::optional<std::string> focus;
  } links[] = {
      {"vantrel://today?gap=G1", true, "G1"},
      {"vantrel://today", true, std::nullopt},
      {"vantrel://today/", true, std::nullopt},
      {"vantrel://today/any/path?gap=G2", true, "G2"},
      {"vantrel://user:secret@today:8080?gap=G4", true, "G4"},
      // The query: percent-decoded names and values, '+' kept, split on the first '='.
      {"vantrel://today?gap=g-a%20b%2Fc%26d", true, "g-a b/c&d"},
      {"vantrel://today?gap=a+b", true, "a+b"},
      {"vantrel://today?gap=50%25", true, "50%"},
      {"vantrel://today?gap=%zz%4", true, "%zz%4"},
      {"vantrel://today?gap=a=b", true, "a=b"},
      {"vantrel://today?g%61p=G5", true, "G5"},
      {"vantrel://today?from=widget&gap=G6", true, "G6"},
      {"vantrel://today?gap=G7&gap=G8", true, "G7"},
      {"vantrel://today?gapx=G9&xgap=G9&Gap=G9", true, std::nullopt},
      // Only the first "gap" item counts, even when it names nothing.
      {"vantrel://today?gap=&gap=G10", true, std::nullopt},
      {"vantrel://today?gap&gap=G10", true, std::nullopt},
      {"vantrel://today?gap=", true, std::nullopt},
      {"vantrel://today?", true, std::nullopt},
      // The fragment ends the query, and whatever follows it belongs to the fragment.
      {"vantrel://today?gap=G11#top", true, "G11"},
      {"vantrel://today#top?gap=G12", true, std::nullopt},
      {"vantrel://today?gap=G13#gap=G14", true, "G13"},
      // Refused: another scheme or host, or no host at all ("today" without "//" is a path).
      {"vantrel:today", false, std::nullopt},
      {"vantrel:today?gap=G3", false, std::nullopt},
      {"vantrel:today/", false, std::nullopt},
      {"vantrel:/today?gap=G3", false, std::nullopt},
      {"vantrel://week", false, std::nullopt},
      {"vantrel://week?gap=G1", false, std::nullopt},
      {"other://today?gap=G1", false, std::nullopt},
      {"Vantrel://today", false, std::nullopt},
      {"VANTREL://today", false, std::nullopt},
      {"vantrel://Today", false, std::nullopt},
      {"vantrel://todays", false, std::nullopt},
      {"vantrel://today@week", false, std::nullopt},
      {"vantrel:///today", false, std::nullopt},
      {"vantrel://", false, std::nullopt},
      {"vantrel:", false, std::nullopt},
      {"://today", false, std::nullopt},
      {"today", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& link : links) {
    ObservedRouter observed;
    EXPECT_EQ(observed.router.handle(link.url), link.understood) << link.url;
    EXPECT_EQ(observed.router.pendingFocusGapID(), link.focus) << link.url;
    const std::vector<RouterState> expected =
        link.understood ? std::vector<RouterState>{{1, link.focus}} : std::vector<RouterState>{};
    EXPECT_EQ(observed.router.todayRequestToken(), link.understood ? 1 : 0) << link.url;
    EXPECT_EQ(observed.published, expected) << link.url;
  }
}

TEST(DeepLinkRouter, EveryAcceptedLinkMovesTheTokenAndOnlyANamedGapReplacesThePendingOne) {
  ObservedRouter observed;
  auto& router = observed.router;
  const struct {
    const char* url;
    bool understood;
    std::int64_t token;
    std::optional<std::string> focus;
  } steps[] = {
      {"vantrel://today?gap=G1", true, 1, "G1"}, {"vantrel://today?gap=G1", true, 2, "G1"},
      {"vantrel://today?gap=", true, 3, "G1"},   {"vantrel://today", true, 4, "G1"},
      {"vantrel://week?gap=G2", false, 4, "G1"}, {"other://today?gap=G2", false, 4, "G1"},
      {"vantrel://today?gap=G2", true, 5, "G2"},
  };
  std::vector<RouterState> expected;
  for (const auto& step : steps) {
    EXPECT_EQ(router.handle(step.url), step.understood) << step.url;
    EXPECT_EQ(router.todayRequestToken(), step.token) << step.url;
    EXPECT_EQ(router.pendingFocusGapID(), step.focus) << step.url;
    if (step.understood) {
      expected.emplace_back(step.token, step.focus);
    }
  }
  EXPECT_EQ(observed.published, expected) << "one change per accepted link, none for a refused one";
}

TEST(DeepLinkRouter, ConsumingTheFocusPublishesOnlyWhenAGapWasPending) {
  ObservedRouter observed;
  auto& router = observed.router;
  router.consumePendingFocus();
  EXPECT_TRUE(observed.published.empty()) << "nothing pending, nothing published";

  router.handle("vantrel://today?gap=G1");
  router.consumePendingFocus();
  router.consumePendingFocus();
  const std::vector<RouterState> expected = {{1, "G1"}, {1, std::nullopt}};
  EXPECT_EQ(observed.published, expected);
  EXPECT_EQ(router.pendingFocusGapID(), std::nullopt);
  EXPECT_EQ(router.todayRequestToken(), 1) << "consuming the focus is not a new request";
}

TEST(DeepLinkRouter, FocusesTheGapOfTheLinkTheWidgetBuilds) {
  for (const auto* name : {"g-morning", "g a&b=c#d%e+f/?:@", "g-\u00fcber"}) {
    GapWidgetModel model;
    model.gapRecordName = name;
    DeepLinkRouter router;
    ASSERT_TRUE(router.handle(*model.deepLinkURL())) << *model.deepLinkURL();
    EXPECT_EQ(router.pendingFocusGapID(), name) << *model.deepLinkURL();
  }
}

} // namespace
} // namespace vantrel
