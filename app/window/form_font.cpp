/*
 * Picks the form font. It tries each preferred family present at each pixel size, from largest to
 * smallest, until every caption fits the sample button. The fit test measures the text in that
 * font against the label rectangle of the button's own style, less the style's button margin.
 */
#include "app/window/form_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {

constexpr int kDesignedPixelSize = 11;
constexpr int kSmallestPixelSize = 8;

// The designed font first, then families of similar width, then the common
// free ones.
const char* const kPreferredFamilies[] = {
    "MS Sans Serif", "Microsoft Sans Serif", "Tahoma",
    "Arial",         "Liberation Sans",      "Arimo",
    "Helvetica",     "Nimbus Sans",          "FreeSans",
    "Noto Sans",     "DejaVu Sans",          "DejaVu Sans Condensed",
};

QStringList PresentFamilies() {
  QStringList families;
  for (const char* family : kPreferredFamilies) {
    // Only families the font database reports are kept, in the list's order, so an earlier one
    // wins at the same size.
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) families << family;
  }
  // Whatever the system gives for sans-serif, when none of those is there.
  if (families.isEmpty())
    families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return families;
}

QFont FormFont(const QString& family, int pixelSize) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

bool CaptionFits(const QPushButton& button, const QFont& font, const QString& caption) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = caption;
  option.fontMetrics = QFontMetrics(font);
  QStyle* style = button.style();
  const int labelWidth =
      style->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
  // The label area comes from the button's current rectangle, taken by initFrom, so the sample
  // must already have its final width.
  return option.fontMetrics.horizontalAdvance(caption) + margin <= labelWidth;
}

QFont ChooseFormFont(const QStringList& captions, const QPushButton& sample) {
  const QStringList families = PresentFamilies();
  // Size is the outer loop: Tahoma at 11 pixels beats MS Sans Serif at 10, because a larger size
  // in a later family is tried before a smaller size in an earlier one.
  for (int pixelSize = kDesignedPixelSize; pixelSize >= kSmallestPixelSize; --pixelSize) {
    for (const QString& family : families) {
      const QFont font = FormFont(family, pixelSize);
      const bool allFit =
          std::all_of(captions.begin(), captions.end(),
                      [&](const QString& caption) { return CaptionFits(sample, font, caption); });
      if (allFit) return font;
    }
  }
  // When nothing fits even at 8 pixels, the first family present at 8 pixels is used anyway.
  return FormFont(families.front(), kSmallestPixelSize);
}
