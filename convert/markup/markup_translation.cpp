#include "convert/markup/markup_translation.h"

#include "convert/markup/cvstrac_reader.h"
#include "convert/markup/trac_writer.h"

TMarkupTranslation TranslateMarkup(std::string_view cvstracText, const TMarkupContext& context) {
  TMarkupTranslation result;
  const std::string text = markup::NormalizeText(cvstracText, result.Losses);
  markup::TTracWriter writer(result.Losses);
  markup::TCvsTracReader reader(text, context, writer);
  reader.Read();
  result.Text = writer.Finish();
  return result;
}
