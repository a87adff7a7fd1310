/*
 * Writes payments as JSON in two ways that are meant to give the same text. PaymentToJson and
 * PaymentsToJson build a Json value for DumpJson to format, while PaymentJsonWriter appends the
 * text to a buffer without building that tree. Both follow kPaymentProperties in table order and
 * put sub-payments last, so a change in PropertyValue needs its counterpart in Member.
 * WritePaymentsJson writes a whole collection in one call. PaymentsJsonStream takes payments one
 * at a time through Add and needs Finish to close the array.
 */
#include "json/output.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/properties.h"

namespace sorvalen::cli {
namespace {

// The property's JSON value when it differs from a new Payment's; null otherwise.
Json PropertyValue(const PaymentProperty& p, const Payment& payment) {
  // Null can stand for "leave it out" because the input side treats an absent property and a null
  // one alike.
  return std::visit(
      [&](auto at) -> Json {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Payment::*>) {
          const std::string& s = payment.*at;
          return s.empty() ? Json() : Json(s);
        } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
          const Currency c = payment.*at;
          return c == Currency() ? Json() : Json(c.ToString());
        } else if constexpr (std::is_same_v<A, double Payment::*>) {
          const double d = payment.*at;
          return d == 0.0 ? Json() : Json(d);
        } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
          const std::int16_t i = payment.*at;
          return i == 0 ? Json() : Json(i);
        } else if constexpr (std::is_same_v<A, bool Payment::*>) {
          return payment.*at ? Json(true) : Json();
        } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
          const DateValue& d = payment.*at;
          return d.IsUnset() ? Json() : Json(d.ToIso());
        } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
          // The provision amount decides whether the member appears, but the value written is
          // Provision().
          return payment.ProvisionAmount() == Currency() ? Json() : Json(payment.Provision());
        } else {
          // Only a stored code: the read rule would store 3 as a side effect.
          const std::int16_t code = payment.StoredProvisionCode();
          return code == 0 ? Json() : Json(code);
        }
      },
      p.at);
}

}  // namespace

// ---- Output ----

Json PaymentToJson(const Payment& payment) {
  // Starts as an object, so a payment with nothing to tell gives {} and not null.
  Json out = Json::object();
  for (const PaymentProperty& p : kPaymentProperties) {
    Json value = PropertyValue(p, payment);
    if (!value.is_null()) out[std::string(p.name)] = std::move(value);
  }
  if (const auto* subs = payment.SubPaymentsIfAny(); subs && subs->Count() > 0)
    out[std::string(kSubPayments)] = PaymentsToJson(subs);
  return out;
}

Json PaymentsToJson(const Collection<Payment>* payments) {
  // A null pointer gives null, while an empty collection gives []. PaymentJsonWriter::Payments and
  // End keep the same difference.
  if (!payments) return Json();
  Json out = Json::array();
  for (const Payment& p : *payments) out.push_back(PaymentToJson(p));
  return out;
}

std::string DumpJson(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Writes what DumpJson gives for the same values, into one text buffer.
class PaymentJsonWriter {
 public:
  // The 4096 bytes beyond kBlock leave room for the payment that crosses the limit, since the size
  // is tested only after a payment is complete.
  explicit PaymentJsonWriter(std::ostream& out) : out_(out) { text_.reserve(kBlock + 4096); }
  // Writes what is still in the buffer, so out must outlive the writer.
  ~PaymentJsonWriter() { Flush(); }
  // A copy would hold the same pending text and write it a second time.
  PaymentJsonWriter(const PaymentJsonWriter&) = delete;
  PaymentJsonWriter& operator=(const PaymentJsonWriter&) = delete;

  // indent is that of the line on which the array opens. The items go two deeper and the closing
  // bracket returns to it.
  void Payments(const Collection<Payment>* payments, int indent) {
    if (payments == nullptr) {
      text_ += "null";
      return;
    }
    std::size_t count = 0;
    for (const Payment& p : *payments) Item(p, indent, count);
    End(indent, count);
  }

  // The array's next payment; count: the payments written before.
  void Item(const Payment& p, int indent, std::size_t& count) {
    // The opening bracket comes with the first item, so two payments give "[\n", then ",\n", and
    // End adds the line break and "]".
    text_ += count++ == 0 ? "[\n" : ",\n";
    Indent(indent + 2);
    Object(p, indent + 2);
    if (text_.size() >= kBlock) Flush();
  }

  void End(int indent, std::size_t count) {
    if (count == 0) {
      text_ += "[]";
      return;
    }
    text_ += '\n';
    Indent(indent);
    text_ += ']';
  }

  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    // Emptying the buffer makes a further Flush harmless, as when the destructor runs after
    // Finish.
    text_.clear();
  }

 private:
  // 1,048,576 bytes.
  static constexpr std::size_t kBlock = 1 << 20;

  void Indent(int n) { text_.append(static_cast<std::size_t>(n), ' '); }

  // Opens the next member of an object at indent.
  void Key(std::string_view name, int indent, bool& first) {
    text_ += first ? "{\n" : ",\n";
    first = false;
    Indent(indent + 2);
    // The name is written without escaping, so names in the property table must not need any.
    text_ += '"';
    text_ += name;
    text_ += "\": ";
  }

  void Object(const Payment& payment, int indent) {
    bool first = true;
    for (const PaymentProperty& p : kPaymentProperties) Member(p, payment, indent, first);
    if (const auto* subs = payment.SubPaymentsIfAny(); subs && subs->Count() > 0) {
      Key(kSubPayments, indent, first);
      // With the outer array at indent 0, its objects stand at 2, their members at 4 and the
      // objects of this inner array at 6.
      Payments(subs, indent + 2);
    }
    // The opening brace is written by the first Key call, so first being still true means that
    // nothing has been written for this object.
    if (first) {
      text_ += "{}";
      return;
    }
    text_ += '\n';
    Indent(indent);
    text_ += '}';
  }

  // The member when PropertyValue gives a value other than null.
  void Member(const PaymentProperty& p, const Payment& payment, int indent, bool& first) {
    // Each branch tests the value before calling Key, because Key has already written the comma
    // and the name when it returns.
    std::visit(
        [&](auto at) {
          using A = decltype(at);
          if constexpr (std::is_same_v<A, std::string Payment::*>) {
            const std::string& s = payment.*at;
            if (s.empty()) return;
            Key(p.name, indent, first);
            String(s);
          } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
            const Currency c = payment.*at;
            if (c == Currency()) return;
            Key(p.name, indent, first);
            String(c.ToString());
          } else if constexpr (std::is_same_v<A, double Payment::*>) {
            const double d = payment.*at;
            if (d == 0.0) return;
            Key(p.name, indent, first);
            Real(d);
          } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
            const std::int16_t i = payment.*at;
            if (i == 0) return;
            Key(p.name, indent, first);
            text_ += std::to_string(i);
          } else if constexpr (std::is_same_v<A, bool Payment::*>) {
            if (!(payment.*at)) return;
            Key(p.name, indent, first);
            text_ += "true";
          } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
            const DateValue& d = payment.*at;
            if (d.IsUnset()) return;
            Key(p.name, indent, first);
            String(d.ToIso());
          } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
            if (payment.ProvisionAmount() == Currency()) return;
            Key(p.name, indent, first);
            Real(payment.Provision());
          } else {
            const std::int16_t code = payment.StoredProvisionCode();
            if (code == 0) return;
            Key(p.name, indent, first);
            text_ += std::to_string(code);
          }
        },
        p.at);
  }

  // Reals keep the library's own shortest form.
  void Real(double d) { text_ += Json(d).dump(); }

  // Well-formed UTF-8 is written here with the library's escapes; a text with an ill-formed
  // sequence leaves it to the library, which replaces that sequence.
  void String(std::string_view s) {
    // Marks where this string begins so that the fallback can cut it off again. Flush is called
    // only between payments, never inside String, so the position stays valid.
    const std::size_t start = text_.size();
    text_ += '"';
    for (std::size_t i = 0; i < s.size();) {
      // Made unsigned because plain char may be signed, and bytes from 0x80 up would then compare
      // as negative.
      const auto u = static_cast<unsigned char>(s[i]);
      if (u >= 0x80) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0) {
          // Drops everything written for this string, the opening quote included, and the library
          // redoes it whole. For "ab" followed by the byte FF, the quote and ab go before the
          // library writes its version.
          text_.resize(start);
          text_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
          return;
        }
        text_.append(s.data() + i, n);
        i += n;
        continue;
      }
      Escaped(static_cast<char>(u));
      ++i;
    }
    text_ += '"';
  }

  void Escaped(char c) {
    switch (c) {
      case '"':
        text_ += "\\\"";
        return;
      case '\\':
        text_ += "\\\\";
        return;
      case '\b':
        text_ += "\\b";
        return;
      case '\t':
        text_ += "\\t";
        return;
      case '\n':
        text_ += "\\n";
        return;
      case '\f':
        text_ += "\\f";
        return;
      case '\r':
        text_ += "\\r";
        return;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      text_ += "\\u00";
      text_ += kHex[(c >> 4) & 0xF];
      text_ += kHex[c & 0xF];
      return;
    }
    text_ += c;
  }

  // The length of the well-formed UTF-8 sequence of two to four bytes at s[i]; 0 when ill-formed
  // (overlong forms, surrogates and code points beyond U+10FFFF included).
  static std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the
    // end of the text fails the tests below.
    const auto at = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    const unsigned b0 = at(0), b1 = at(1);
    auto tail = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    // C0 and C1 are left out because they could only begin overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) return tail(b1) ? 2 : 0;
    // lo and hi bound the second byte, and four lead bytes narrow them. E0 80 80 fails since 80 is
    // below A0, ED A0 80 would be a surrogate, and F4 90 80 80 would lie beyond U+10FFFF. E2 82 AC
    // passes and gives 3.
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
    if (b0 >= 0xE0 && b0 <= 0xEF) return b1 >= lo && b1 <= hi && tail(at(2)) ? 3 : 0;
    if (b0 >= 0xF0 && b0 <= 0xF4) return b1 >= lo && b1 <= hi && tail(at(2)) && tail(at(3)) ? 4 : 0;
    // Reached by a continuation byte with no lead and by C0, C1 and F5 to FF.
    return 0;
  }

  std::ostream& out_;
  std::string text_;
};

}  // namespace

void WritePaymentsJson(std::ostream& out, const Collection<Payment>* payments, int indent) {
  PaymentJsonWriter writer(out);
  // The last block reaches out when writer is destroyed on return.
  writer.Payments(payments, indent);
}

struct PaymentsJsonStream::Writer {
  explicit Writer(std::ostream& out) : json(out) {}
  PaymentJsonWriter json;
};

// Nothing is written until Add or Finish is called.
PaymentsJsonStream::PaymentsJsonStream(std::ostream& out, int indent)
    : writer_(std::make_unique<Writer>(out)), indent_(indent) {}

// Defined here, where Writer is complete, as the unique_ptr needs to delete it. Destruction writes
// pending text but does not close the array.
PaymentsJsonStream::~PaymentsJsonStream() = default;

void PaymentsJsonStream::Add(const Payment& payment) {
  // Item advances count_ through its reference, which is how the next call knows to write a comma.
  writer_->json.Item(payment, indent_, count_);
}

void PaymentsJsonStream::Finish() {
  // Call once, after the last Add. With no payments added this gives [].
  writer_->json.End(indent_, count_);
  writer_->json.Flush();
}

}  // namespace sorvalen::cli
