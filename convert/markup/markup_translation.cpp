#include "convert/markup/markup_translation.h"

#include <string>

#include "convert/markup/cvstrac_reader.h"
#include "convert/markup/trac_writer.h"

TMarkupTranslation TranslateMarkup(std::string_view cvstracText, const TMarkupContext& context) {
  TMarkupTranslation result;
  // Most texts are normalized already and are read where they are.
  std::string normalized;
  std::string_view text = cvstracText;
  if (!markup::IsNormalized(text)) {
    normalized = markup::NormalizeText(text, result.Losses);
    text = normalized;
  }
  // One writer for each thread keeps its room for lines from text to text.
  thread_local markup::TTracWriter writer;
  writer.Start(result.Losses);
  writer.Reserve(text.size() + text.size() / 8 + 16);
  markup::TCvsTracReader reader(text, context, writer);
  reader.Read();
  result.Text = writer.Finish();
  writer.ReleaseLargeRoom();
  return result;
}
