/*
 * Turns JSON text into a Json value and reads single typed values out of it. ParseJson hands the
 * parser's events to a DomBuilder, which assembles the document and keeps each number with a
 * fraction or exponent as tagged binary holding its source text. The numeric readers therefore
 * test for that tag beside the ordinary number kinds and get the text back through NumberText. The
 * Json readers report a bad value by throwing JsonInputError with the property's name, while
 * ParseIsoDateTime takes plain text and returns nothing for a bad date.
 */
#include "json/parse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/messages.h"

namespace sorvalen::cli {
namespace {

// ---- Numbers with their source text ----
// A number with a fraction or exponent is kept as a binary value holding its source text
// (JSON text never produces binary values), so money is read from the digits.
constexpr std::uint8_t kNumberSubtype = 0x4e;

// is_binary comes first because get_binary throws on a value of another kind.
bool IsNumberText(const Json& v) {
  return v.is_binary() && v.get_binary().has_subtype() &&
         v.get_binary().subtype() == kNumberSubtype;
}

bool IsAnyNumber(const Json& v) { return v.is_number() || IsNumberText(v); }

std::string NumberText(const Json& v) {
  // Unsigned is tested first because is_number_integer is also true for unsigned values, and
  // reading 18446744073709551615 as a signed integer would give -1.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (IsNumberText(v)) {
    const auto& bytes = v.get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  return v.dump();  // a double built in code
}

// Builds the document from the parser's events; numbers with a fraction or exponent keep
// their text. Tracks the path for error texts and limits the nesting depth.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  static constexpr std::size_t kMaxDepth = 64;

  // A false return stops the parser. Put never returns null, so the events that store a scalar let
  // parsing go on.
  bool null() { return Put(Json(nullptr)) != nullptr; }
  bool boolean(bool b) { return Put(Json(b)) != nullptr; }
  bool number_integer(number_integer_t v) { return Put(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Put(Json(v)) != nullptr; }
  // The parser's double is ignored. Whole numbers too large for 64 bits also arrive here, and
  // their text has no point or exponent.
  bool number_float(number_float_t, const string_t& text) {
    return Put(Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberSubtype)) !=
           nullptr;
  }
  bool string(string_t& s) { return Put(Json(std::move(s))) != nullptr; }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& k) {
    Frame& f = frames_.back();
    // Refused before the value arrives, since Put would otherwise overwrite the first value of
    // that name.
    if (f.container->contains(k)) {
      error_ = Path(k) + std::string(msg::kJsonDuplicateProperty);
      return false;
    }
    // The key waits here for Put, then serves as this level's step in error paths while a nested
    // container is open.
    f.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string& token, const Json::exception& ex) {
    if (ex.id == 406) {  // a number beyond the range of a double
      error_ = PathHere() + std::string(msg::kJsonNumberOutOfRange) + token;
      return false;
    }
    // Drops the library's leading "[json.exception...] " tag, so the user sees only the
    // description after it.
    std::string what = ex.what();
    if (auto close = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what.erase(0, close + 2);
    error_ = std::string(msg::kJsonMalformed) + what;
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    // Points into the parent container (or at root_). It stays valid because the parent receives
    // no further element until this frame is closed.
    Json* container;
    std::string key;
  };

  // Where the next value goes, as "a.b[2].c".
  std::string PathHere() const {
    if (frames_.empty()) return "(document)";
    const Frame& f = frames_.back();
    if (f.container->is_object()) return Path(f.key);
    return Path({}) + "[" + std::to_string(f.container->size()) + "]";
  }
  // Joins the keys and indexes of the outer frames, then `last` for the innermost one. An outer
  // array already holds the child being read, hence size() - 1: with three elements, the open one
  // is [2]. PathHere uses size() itself, because its element has not been added yet.
  std::string Path(std::string_view last) const {
    std::string out;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.container->is_object()) {
        if (!out.empty()) out += '.';
        out += f.key;
      } else {
        out += "[" + std::to_string(f.container->size() - 1) + "]";
      }
    }
    if (!last.empty()) {
      if (!out.empty()) out += '.';
      out += last;
    }
    return out;
  }

  Json* Put(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.container->is_object()) {
      Json& slot = (*f.container)[f.key];
      slot = std::move(value);
      return &slot;
    }
    f.container->push_back(std::move(value));
    return &f.container->back();
  }
  bool Open(Json empty) {
    // The 64th nested container still opens; the 65th finds 64 frames and ends the parse.
    if (frames_.size() >= kMaxDepth) {
      error_ = std::string(msg::kJsonTooDeep);
      return false;
    }
    // Stored before the frame is pushed, so the frame refers to the container inside the document
    // and Put still sees the parent on top.
    Json* slot = Put(std::move(empty));
    frames_.push_back(Frame{slot, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Frame> frames_;
  std::string error_;
};

// Reads exactly `count` digits with no sign or space. On failure `out` may hold a partial value.
bool Digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
  if (from + count > s.size()) return false;
  out = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool ValidDate(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 and 2024 are leap years, 1900 is not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

void FailJsonType(std::string_view name, std::string_view type) {
  throw JsonInputError(std::string(name) + std::string(msg::kJsonExpected) + std::string(type));
}

void FailJsonRange(std::string_view name, std::string_view type) {
  throw JsonInputError(std::string(name) + std::string(msg::kJsonOutOfRange) + std::string(type));
}

Json ParseJson(std::string_view text) {
  DomBuilder builder;
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const Json::exception& e) {
    throw JsonInputError(std::string(msg::kJsonMalformed) + e.what());
  }
  // A handler that stops the parse normally leaves its text in the builder; the bare message
  // covers a stop without one.
  if (!ok) {
    throw JsonInputError(builder.error().empty() ? std::string(msg::kJsonMalformed)
                                                 : builder.error());
  }
  // root() returns a reference, so without the move the whole document would be copied.
  return std::move(builder.root());
}

// ---- Typed values ----

std::string JsonText(const Json& value, std::string_view name) {
  if (!value.is_string()) FailJsonType(name, msg::kJsonText);
  return value.get<std::string>();
}

bool JsonFlag(const Json& value, std::string_view name) {
  if (!value.is_boolean()) FailJsonType(name, msg::kJsonFlag);
  return value.get<bool>();
}

std::int64_t JsonInteger(const Json& value, std::string_view name, std::int64_t min,
                         std::int64_t max, std::string_view type_name) {
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    // A negative max is ruled out before the cast, which would turn it into a huge unsigned limit.
    if (max < 0 || u > static_cast<std::uint64_t>(max)) FailJsonRange(name, type_name);
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) {
    const std::int64_t i = value.get<std::int64_t>();
    if (i < min || i > max) FailJsonRange(name, type_name);
    return i;
  }
  if (IsNumberText(value)) {
    // An integer beyond 64 bits arrives as a number with a fraction or exponent.
    const std::string text = NumberText(value);
    // Only plain digits count as out of range. 1.0 and 1e3 are refused as the wrong type, although
    // their values are whole.
    if (text.find_first_of(".eE") == std::string::npos) FailJsonRange(name, type_name);
  }
  FailJsonType(name, type_name);
}

double JsonReal(const Json& value, std::string_view name) {
  if (value.is_number_integer() || value.is_number_unsigned() || IsNumberText(value)) {
    const std::string text = NumberText(value);
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);  // JSON number syntax: locale-free
    if (!std::isfinite(d)) FailJsonRange(name, msg::kJsonReal);
    return d;
  }
  if (value.is_number_float()) return value.get<double>();
  FailJsonType(name, msg::kJsonReal);
}

Currency JsonAmount(const Json& value, std::string_view name) {
  std::string text;
  // Text goes to Currency::Parse as it stands; exponents are expanded only for JSON numbers.
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (IsAnyNumber(value)) {
    text = NumberText(value);
    // An exponent is written out as plain digits first ("1.5e2" is 150).
    if (auto e = text.find_first_of("eE"); e != std::string::npos) {
      // std::from_chars does not accept a leading '+', so it is skipped below. The bounds on the
      // exponent also limit how many zeros can be padded in.
      const std::string_view exp_text(text.c_str() + e + 1);
      int exp = 0;
      auto [ptr, ec] = std::from_chars(exp_text.data() + (exp_text.starts_with('+') ? 1 : 0),
                                       exp_text.data() + exp_text.size(), exp);
      if (ec != std::errc() || ptr != exp_text.data() + exp_text.size() || exp > 40 || exp < -60)
        FailJsonRange(name, msg::kJsonAmount);
      std::string mantissa = text.substr(0, e);
      const bool neg = !mantissa.empty() && mantissa[0] == '-';
      if (neg) mantissa.erase(0, 1);
      std::string digits;
      long point = static_cast<long>(mantissa.size());
      for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.')
          point = static_cast<long>(i);
        else
          digits += mantissa[i];
      }
      // Moves the decimal point within the bare digits. For 1.5e2 the digits are "15" and point
      // goes from 1 to 3; for 25e-3 it goes from 2 to -1.
      point += exp;
      // A point left of the digits becomes leading zeros: "25" at -1 turns into "025" at 0, which
      // is written "0.025".
      if (point <= 0) {
        digits = std::string(static_cast<std::size_t>(-point), '0') + digits;
        point = 0;
      }
      // A point past the end is filled with zeros: "15" at 3 becomes "150".
      if (point >= static_cast<long>(digits.size()))
        digits += std::string(static_cast<std::size_t>(point) - digits.size(), '0');
      text = (neg ? "-" : "") + (point == 0 ? std::string("0") : digits.substr(0, point)) + "." +
             digits.substr(static_cast<std::size_t>(point));
      // Gives "150." a digit after its point, so the text handed on is "150.0".
      if (text.back() == '.') text += '0';
    }
  } else {
    FailJsonType(name, msg::kJsonAmount);
  }
  auto amount = Currency::Parse(text);
  if (!amount) {
    // Digits that do not fit are out of range; anything else is not an amount.
    bool numeric = !text.empty();
    for (char c : text)
      if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
            c == ' '))
        numeric = false;
    // At least one digit is required, so a lone "-" is reported as the wrong type, as are empty
    // text and "12,50".
    if (numeric && text.find_first_of("0123456789") != std::string::npos)
      FailJsonRange(name, msg::kJsonAmount);
    FailJsonType(name, msg::kJsonAmount);
  }
  return *amount;
}

std::optional<DateValue> ParseIsoDateTime(std::string_view text) {
  // Checking the length first makes the fixed positions below valid to index.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The order matters: ValidDate runs only once all three numbers have been read.
  if (!Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || !ValidDate(y, mo, d))
    return std::nullopt;
  if (text.size() == 19) {
    // Hour 24 and second 60 are refused.
    if (text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) ||
        text[16] != ':' || !Digits(text, 17, 2, s) || h > 23 || mi > 59 || s > 59)
      return std::nullopt;
  }
  // A date without a time gets 00:00:00.
  return DateValue::FromYmd(y, mo, d, h, mi, s);
}

}  // namespace sorvalen::cli
