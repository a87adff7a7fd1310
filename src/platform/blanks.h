// Blank tests and trims, each named by the characters it treats as blank:
//   spaces          ' ' only: the fill of fixed-width record fields;
//   spaces and tabs ' ' and TAB: the blanks around a number or date in a forgiving conversion;
//   white space     ' ', TAB, CR and LF: XML's white space, and the blanks of the XML writers'
//                   text tests.
// The trims return a view into their argument.
#pragma once

#include <string_view>

namespace sorvalen {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kSpacesAndTabs = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// text without the leading and trailing characters found in blanks.
constexpr std::string_view TrimOf(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
// text without the trailing characters found in chars (a message's line end, for example).
constexpr std::string_view TrimEnd(std::string_view text, std::string_view chars) {
  const auto last = text.find_last_not_of(chars);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

constexpr bool IsSpaces(std::string_view text) {
  return text.find_first_not_of(kSpaces) == std::string_view::npos;
}
constexpr std::string_view TrimSpaces(std::string_view text) { return TrimOf(text, kSpaces); }

constexpr std::string_view TrimSpacesAndTabs(std::string_view text) {
  return TrimOf(text, kSpacesAndTabs);
}

constexpr bool IsWhiteSpace(std::string_view text) {
  return text.find_first_not_of(kWhiteSpace) == std::string_view::npos;
}
constexpr std::string_view TrimWhiteSpace(std::string_view text) {
  return TrimOf(text, kWhiteSpace);
}

}  // namespace sorvalen
