/*
 * Gives each kind of markup loss named in the switch a short English name.
 */
#include "convert/markup/markup_loss.h"

std::string_view MarkupLossName(EMarkupLoss kind) {
  switch (kind) {
    case EMarkupLoss::LinkInFixedFont:
      return "link in fixed font";
    case EMarkupLoss::MarkupInVerbatim:
      return "markup in verbatim text";
    case EMarkupLoss::HtmlSplitsBlock:
      return "html inside verbatim text";
    case EMarkupLoss::ReportAsLink:
      return "embedded report";
    case EMarkupLoss::UnmappedLink:
      return "link without a Trac target";
    case EMarkupLoss::CustomMarkup:
      return "project markup";
    case EMarkupLoss::BigBoldSize:
      return "big bold size";
    case EMarkupLoss::BulletlessList:
      return "list item without bullet";
    case EMarkupLoss::SkippedListLevel:
      return "skipped list level";
    case EMarkupLoss::TableCellBlock:
      return "block in table cell";
    case EMarkupLoss::ImageCaptionComma:
      return "comma in image caption";
    case EMarkupLoss::LineSeparator:
      return "line separator character";
  }
  // The switch has no default, so any value outside the listed cases falls through to here and is
  // named "unknown" rather than leaving the function without a return.
  return "unknown";
}
