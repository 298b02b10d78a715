#pragma once

#include <cstddef>
#include <string_view>

// What the translation could not render in Trac exactly as CVSTrac showed
// it. The visible text stays the same in every case; what differs is named
// by the kind.
enum class EMarkupLoss {
  LinkInFixedFont,    // a link inside =fixed= text: kept, its own text not fixed-width
  MarkupInVerbatim,   // a link or image inside a verbatim paragraph: shown as its text
  HtmlSplitsBlock,    // <html> inside a line or a verbatim paragraph: the block is split there
  ReportAsLink,       // {report:} embedded a report: a link to it now
  UnmappedLink,       // {link:} to a CVSTrac page Trac has no counterpart of: its label as text
  CustomMarkup,       // markup the project defined itself: shown as written
  BigBoldSize,        // **x** or ***x*** over more than one line or around links: bold, normal size
  BulletlessList,     // _: items: indented text instead of an unmarked list item
  SkippedListLevel,   // a list item more than one level deeper than the one before it
  TableCellBlock,     // a verbatim paragraph or a list item inside a table cell
  ImageCaptionComma,  // commas dropped from an image's caption
  LineSeparator,      // a character Trac ends a line at, shown as a space
};

// The name of a kind, for reports ("link in fixed font").
std::string_view MarkupLossName(EMarkupLoss kind);

// One place where a construct could not be rendered exactly: its kind and
// the line of the source text (from 1) it starts on.
struct TMarkupLoss {
  EMarkupLoss Kind;
  std::size_t Line;
  bool operator==(const TMarkupLoss&) const = default;
};
