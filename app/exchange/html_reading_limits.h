// A look at bookmark HTML before the HTML parser is given it, so that a
// hostile file is refused at the cost of one pass over its bytes: the parser
// builds the whole document in memory, and some shapes (deeply nested tables,
// an element with a great many attributes) cost it far more than their size.
//
// The look follows HTML's tokenizer closely enough to count what the parser
// will make: how deep elements nest (elements whose end tag may be left out,
// like DT and P, and void ones like HR do not nest), how many attributes one
// element holds, and how many entries (DT) one list (DL) holds. It counts
// conservatively: it may see more than the parser makes, never less.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellico::app {

struct HtmlLimits {
  std::size_t maxDepth = 0;
  std::size_t maxAttributes = 0;   // on one element
  std::size_t maxListEntries = 0;  // DT elements in one DL
  std::size_t maxEntries = 0;      // DT elements in all
  std::size_t maxElements = 0;     // start tags in all
};

// Why `html` is refused, as a phrase to follow the file's name ("nests its
// elements deeper than 1000 levels"), or nothing when it is within the limits.
std::optional<std::string> exceededHtmlLimit(std::string_view html, const HtmlLimits& limits);

}  // namespace vellico::app
