#include "tools/card_search.h"

#include <gtest/gtest.h>

#include "tools/card_text.h"

namespace cardora::tools {
namespace {

app::CardRecord Card(const std::string& id, const std::string& picture,
                     const std::vector<std::string>& lines) {
  app::CardRecord record;
  EXPECT_FALSE(CardRecordFromText({id, picture, lines}, record));
  return record;
}

TEST(CardSearchTest, EveryWordMustBeInTheIdThePictureOrALineInAnyCase) {
  const app::CardRecord card =
      Card("smith", "Photo.GIF", {"Jo Smith", "", "12 Long Road", "Zürich", "école Ñandú"});
  struct Case {
    std::vector<std::string> texts;
    bool matches;
  };
  const Case cases[] = {
      {{"smith"}, true},
      {{"LONG road"}, true},        // two words of one argument
      {{"long", "jo"}, true},       // words on different lines
      {{"photo"}, true},            // the picture name
      {{"smi"}, true},              // part of a word
      {{"ZÜRICH"}, true},           // Ü and ü are one letter
      {{"ÉCOLE", "ñANDú"}, true},   // É, Ñ fold (Ú is not in code page 437)
      {{"long", "london"}, false},  // every word
      {{"road12"}, false},
      {{"jo smith long"}, true},
      {{"smith€"}, false},  // a character no card can hold
      {{"ro ad"}, true},
  };
  for (const Case& c : cases) {
    CardSearch search;
    ASSERT_FALSE(CardSearch::Make(c.texts, search));
    EXPECT_EQ(search.Matches(card), c.matches) << c.texts.front();
  }
  CardSearch search;
  EXPECT_EQ(CardSearch::Make({" ", ""}, search), "find needs a word to look for");
  EXPECT_EQ(CardSearch::Make({"caf\xE9"}, search), "the text \"caf\xE9\" is not valid UTF-8");
}

TEST(CardSearchTest, TheReportShowsTheIdAndTheLinesThatHoldAWord) {
  const app::CardRecord card =
      Card("SMITH", "smith.gif", {"Jo Smith", "12 Long Road", "Leeds", "Tel: 555 long"});
  CardSearch search;
  ASSERT_FALSE(CardSearch::Make({"long", "smith"}, search));
  EXPECT_EQ(search.Report(card),
            "SMITH\n  picture: smith.gif\n  1: Jo Smith\n  2: 12 Long Road\n  4: Tel: 555 long\n");
  ASSERT_FALSE(CardSearch::Make({"smi"}, search));
  EXPECT_EQ(search.Report(Card("SMITH", "", {"nothing"})), "SMITH\n");
}

}  // namespace
}  // namespace cardora::tools
