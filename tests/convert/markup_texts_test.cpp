#include "convert/markup_texts.h"

#include <gtest/gtest.h>

#include <string>

// A translation longer than the target can store would fail the run when
// written: the text is kept as CVSTrac stored it, and its place reported.
TEST(MarkupTexts, ATranslationTooLongToStoreKeepsTheTextAsWritten) {
  const std::string text = "Some *bold* words";  // translated: Some '''bold''' words
  TMarkupTexts markup(true);
  markup.SetLengthLimit(text.size() + 2);
  EXPECT_EQ(markup.Text(text, "wiki", "Start", "version 2"), text);
  EXPECT_EQ(markup.TooLong(), std::vector<std::string>{"wiki page Start version 2"});

  markup.SetLengthLimit(text.size() + 4);
  EXPECT_EQ(markup.Text(text, "ticket", "7", "description"), "Some '''bold''' words");
  EXPECT_EQ(markup.TooLong().size(), 1U);
  EXPECT_EQ(markup.Translated(), 1);  // the text kept is not counted as translated
}
