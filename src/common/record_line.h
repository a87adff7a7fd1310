// A received fixed-width record (a line, or lines joined) whose fields are read many times:
// whether it is pure ASCII is found once, so that its fields are then cut by byte position.
// A record holding other characters counts code points as SubField does. The record's text
// must outlive the RecordLine; views it hands out point into that text.
#pragma once

#include <string>
#include <string_view>

#include "common/fixed_width.h"

namespace sorvalen {

class RecordLine {
 public:
  explicit RecordLine(std::string_view text) : text_(text), ascii_(IsAscii(text)) {}
  RecordLine(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  std::string_view text() const { return text_; }
  bool ascii() const { return ascii_; }

  // The field's text, trimmed of blanks (empty past the end), as Take gives it.
  std::string_view View(const Field& f) const {
    if (!ascii_) return SubFieldView(text_, f.start, f.width(), true);
    const auto begin = static_cast<std::size_t>(f.start - 1);
    if (f.start < 1 || f.width() <= 0 || begin >= text_.size()) return {};
    std::string_view out = text_.substr(begin, static_cast<std::size_t>(f.width()));
    while (!out.empty() && out.front() == ' ') out.remove_prefix(1);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
    return out;
  }
  std::string Take(const Field& f) const { return std::string(View(f)); }

 private:
  std::string_view text_;
  bool ascii_;
};

}  // namespace sorvalen
