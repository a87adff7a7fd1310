// A received fixed-width record (a line, or lines joined) whose fields are read many times:
// whether it is pure ASCII is found once, so that its fields are then cut by byte position.
// A record holding other characters counts code points as SubField does, from a table of where
// each of its first code points starts (made at the first field read). The record's text must
// outlive the RecordLine; views it hands out point into that text.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Inlined: a reader takes several fields of every line.
  [[gnu::always_inline]] std::string_view View(const Field& f) const {
    if (!ascii_) return CountedView(f);
    const auto begin = static_cast<std::size_t>(f.start - 1);
    if (f.start < 1 || f.width() <= 0 || begin >= text_.size()) return {};
    std::string_view out = text_.substr(begin, static_cast<std::size_t>(f.width()));
    while (!out.empty() && out.front() == ' ') out.remove_prefix(1);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
    return out;
  }
  std::string Take(const Field& f) const { return std::string(View(f)); }

 private:
  // Code points indexed: a Telepay record has 320; fields past them are counted as SubField does.
  static constexpr std::size_t kIndexed = 512;

  std::string_view CountedView(const Field& f) const {
    if (f.start < 1 || f.width() <= 0) return {};
    if (!indexed_) Index();
    const auto begin_cp = static_cast<std::size_t>(f.start - 1);
    const std::size_t end_cp = begin_cp + static_cast<std::size_t>(f.width());
    if (!whole_ && end_cp >= points_) return SubFieldView(text_, f.start, f.width(), true);
    if (begin_cp >= points_) return {};
    const std::size_t begin = starts_[begin_cp];
    const std::size_t stop = end_cp < points_ ? starts_[end_cp] : text_.size();
    std::string_view out = text_.substr(begin, stop - begin);
    while (!out.empty() && out.front() == ' ') out.remove_prefix(1);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
    return out;
  }

  void Index() const {
    points_ = 0;
    whole_ = true;
    for (std::size_t pos = 0; pos < text_.size(); ++pos) {
      if ((static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) continue;
      if (points_ == kIndexed) {
        whole_ = false;
        break;
      }
      starts_[points_++] = static_cast<std::uint32_t>(pos);
    }
    indexed_ = true;
  }

  std::string_view text_;
  bool ascii_;
  mutable bool indexed_ = false;
  mutable bool whole_ = false;       // every code point of the text is indexed
  mutable std::size_t points_ = 0;   // code points indexed
  mutable std::uint32_t starts_[kIndexed];
};

}  // namespace sorvalen
