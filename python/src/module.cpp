// sorvalen._sorvalen: the library for Python. Every operation is the library's own; this layer
// converts values (Currency <-> decimal.Decimal, DateValue <-> datetime.date/datetime), maps
// property names to Payment and Paymentfile members, and turns a reading into an iterator.
//
// The iterator: Paymentfile::VisitPayments hands the payments over one at a time through a
// callback and keeps none. A Python iterator pulls instead, so the visit runs as a coroutine on
// a stack of its own (ucontext, same thread, no thread of its own): the callback moves each
// payment into a batch of at most kBatch and, when the batch is full, switches back to Python,
// which takes the payments one by one; the next __next__ on an empty batch switches into the
// reading again. At most one batch is held, whatever the size of the file. An iterator that is
// dropped or closed before the end resumes the reading once more with the stop flag set: the
// callback returns false, the library ends the reading as a stop (not a failure) and every frame
// on the coroutine's stack unwinds normally before the stack is freed.
#include <Python.h>
#include <datetime.h>
#include <pybind11/pybind11.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define SORVALEN_ASAN_FIBERS 1
#endif

#include "common/iso_codes.h"
#include "common/messages.h"
#include "common/schema_validation.h"
#include "facade/write_settings.h"
#include "json/properties.h"
#include "platform/text_table.h"
#include "sorvalen/sorvalen.h"

namespace py = pybind11;

namespace sorvalen::python {
namespace {

// A failure the library reported: raised as sorvalen.Error with the library's text.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

std::string Join(std::string_view where, std::string_view name) {
  if (where.empty()) return std::string(name);
  return std::string(where) + "." + std::string(name);
}

[[noreturn]] void FailType(std::string_view name, std::string_view expected) {
  throw py::type_error(std::string(name) + std::string(msg::kJsonExpected) + std::string(expected));
}
[[noreturn]] void FailRange(std::string_view name, std::string_view expected) {
  throw py::value_error(std::string(name) + std::string(msg::kJsonOutOfRange) +
                        std::string(expected));
}

// ---- Values ----

// Text from the library: invalid UTF-8 (a received file's bytes) is replaced, never raised.
py::str ToText(const std::string& s) {
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

// decimal.Decimal, imported once and kept for the life of the process.
PyObject* DecimalType() {
  static PyObject* type = [] {
    py::object t = py::module_::import("decimal").attr("Decimal");
    return t.release().ptr();
  }();
  return type;
}

py::object ToDecimal(Currency c) {
  const std::string text = c.ToString();
  py::str s(text);
  PyObject* d = PyObject_CallOneArg(DecimalType(), s.ptr());
  if (d == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(d);
}

// int, decimal.Decimal or a decimal text; never a float (money is not a binary fraction).
Currency FromAmount(py::handle v, std::string_view name) {
  std::string text;
  if (PyBool_Check(v.ptr()) || PyFloat_Check(v.ptr())) FailType(name, msg::kPyAmount);
  if (PyLong_Check(v.ptr())) {
    text = py::str(v);
  } else if (PyObject_IsInstance(v.ptr(), DecimalType()) == 1) {
    text = py::str(py::module_::import("builtins").attr("format")(v, "f"));
  } else if (PyUnicode_Check(v.ptr())) {
    text = v.cast<std::string>();
  } else {
    FailType(name, msg::kPyAmount);
  }
  std::optional<Currency> c = Currency::Parse(text);
  if (!c)
    throw py::value_error(std::string(name) + std::string(msg::kJsonExpected) +
                          std::string(msg::kPyAmount));
  return *c;
}

// A date: datetime.date at midnight, else datetime.datetime; a text date value: its text;
// unset: None.
py::object ToDate(const DateValue& d) {
  if (d.IsUnset()) return py::none();
  if (d.IsText()) return ToText(d.Text());
  // Outside the years Python's dates hold (1 to 9999): its ISO text, like a text value.
  if (d.Year() < 1 || d.Year() > 9999) return ToText(d.ToIso());
  PyObject* o = nullptr;
  if (d.Hour() == 0 && d.Minute() == 0 && d.Second() == 0)
    o = PyDate_FromDate(d.Year(), d.Month(), d.Day());
  else
    o = PyDateTime_FromDateAndTime(d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute(), d.Second(),
                                   0);
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(o);
}

// datetime.datetime, datetime.date, a text (kept as the library's text date value) or None.
DateValue FromDate(py::handle v, std::string_view name) {
  if (v.is_none()) return DateValue();
  if (PyDateTime_Check(v.ptr()))
    return DateValue::FromYmd(PyDateTime_GET_YEAR(v.ptr()), PyDateTime_GET_MONTH(v.ptr()),
                              PyDateTime_GET_DAY(v.ptr()), PyDateTime_DATE_GET_HOUR(v.ptr()),
                              PyDateTime_DATE_GET_MINUTE(v.ptr()),
                              PyDateTime_DATE_GET_SECOND(v.ptr()));
  if (PyDate_Check(v.ptr()))
    return DateValue::FromYmd(PyDateTime_GET_YEAR(v.ptr()), PyDateTime_GET_MONTH(v.ptr()),
                              PyDateTime_GET_DAY(v.ptr()));
  if (PyUnicode_Check(v.ptr())) return DateValue::FromText(v.cast<std::string>());
  FailType(name, msg::kPyDate);
}

std::string FromText(py::handle v, std::string_view name) {
  if (!PyUnicode_Check(v.ptr())) FailType(name, msg::kJsonText);
  return v.cast<std::string>();
}

bool FromFlag(py::handle v, std::string_view name) {
  if (!PyBool_Check(v.ptr())) FailType(name, msg::kJsonFlag);
  return v.ptr() == Py_True;
}

std::int64_t FromInteger(py::handle v, std::string_view name, std::int64_t min, std::int64_t max,
                         std::string_view type_name) {
  if (PyBool_Check(v.ptr()) || !PyLong_Check(v.ptr())) FailType(name, type_name);
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (overflow != 0 || n < min || n > max) FailRange(name, type_name);
  return n;
}

double FromReal(py::handle v, std::string_view name) {
  if (PyBool_Check(v.ptr()) || !(PyFloat_Check(v.ptr()) || PyLong_Check(v.ptr())))
    FailType(name, msg::kJsonReal);
  return v.cast<double>();
}

// ---- Payment properties by name (the names of the command's JSON form) ----

// The names of the command's JSON form, declared once beside it.
using cli::ProvisionAccess, cli::ProvisionCodeAccess;
using Property = cli::PaymentProperty;
constexpr const auto& kProperties = cli::kPaymentProperties;

constexpr std::string_view kSubPayments = "SubPayments";
constexpr std::string_view kAmountDetails = "AmountDetails";
constexpr std::string_view kProvisionCode = "ProvisionCode";

const Property* FindProperty(std::string_view name) {
  for (const Property& p : kProperties)
    if (name == p.name) return &p;
  return nullptr;
}

py::object GetProperty(Payment& payment, const Property& p) {
  return std::visit(
      [&](auto at) -> py::object {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Payment::*>) return ToText(payment.*at);
        if constexpr (std::is_same_v<A, Currency Payment::*>) return ToDecimal(payment.*at);
        if constexpr (std::is_same_v<A, double Payment::*>) return py::float_(payment.*at);
        if constexpr (std::is_same_v<A, std::int16_t Payment::*>) return py::int_(payment.*at);
        if constexpr (std::is_same_v<A, bool Payment::*>) return py::bool_(payment.*at);
        if constexpr (std::is_same_v<A, DateValue Payment::*>) return ToDate(payment.*at);
        if constexpr (std::is_same_v<A, ProvisionAccess>) return py::float_(payment.Provision());
        if constexpr (std::is_same_v<A, ProvisionCodeAccess>)
          return py::int_(payment.ProvisionCode());
      },
      p.at);
}

// Whether the property holds something other than a new Payment's value (ProvisionCode: the
// stored code, without the read rule).
bool IsSet(const Payment& payment, const Property& p) {
  static const Payment fresh;
  return std::visit(
      [&](auto at) -> bool {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, ProvisionAccess>)
          return payment.ProvisionAmount() != fresh.ProvisionAmount();
        else if constexpr (std::is_same_v<A, ProvisionCodeAccess>)
          return payment.StoredProvisionCode() != 0;
        else
          return !(payment.*at == fresh.*at);
      },
      p.at);
}

void SetProperty(Payment& payment, const Property& p, py::handle v, std::string_view name) {
  std::visit(
      [&](auto at) {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Payment::*>) payment.*at = FromText(v, name);
        if constexpr (std::is_same_v<A, Currency Payment::*>) payment.*at = FromAmount(v, name);
        if constexpr (std::is_same_v<A, double Payment::*>) payment.*at = FromReal(v, name);
        if constexpr (std::is_same_v<A, std::int16_t Payment::*>)
          payment.*at = static_cast<std::int16_t>(
              FromInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
        if constexpr (std::is_same_v<A, bool Payment::*>) payment.*at = FromFlag(v, name);
        if constexpr (std::is_same_v<A, DateValue Payment::*>) payment.*at = FromDate(v, name);
        if constexpr (std::is_same_v<A, ProvisionAccess>) payment.SetProvision(FromReal(v, name));
        if constexpr (std::is_same_v<A, ProvisionCodeAccess>)
          payment.SetProvisionCode(static_cast<std::int16_t>(
              FromInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16)));
      },
      p.at);
}

void ApplyPayment(py::handle source, Payment& payment, std::string_view where);

// Each entry gets AddSubPayment(Amount), then its other properties; the parent's AmountDetails
// becomes the sum of the entries.
void ApplySubPayments(py::handle list, Payment& payment, std::string_view where) {
  if (PyUnicode_Check(list.ptr()) || PyBytes_Check(list.ptr()) || PyDict_Check(list.ptr()) ||
      !PyObject_HasAttrString(list.ptr(), "__iter__"))
    FailType(where, msg::kJsonArray);
  payment.SubPayments() = Collection<Payment>();
  payment.AmountDetails = Currency();
  std::size_t i = 0;
  for (py::handle entry : list) {
    const std::string at = std::string(where) + "[" + std::to_string(i++) + "]";
    if (py::isinstance<Payment>(entry)) {
      const Payment& given = entry.cast<const Payment&>();
      payment.AddSubPayment(given.Amount) = given;
      continue;
    }
    if (!PyDict_Check(entry.ptr())) FailType(at, msg::kPyPayment);
    py::dict d = py::reinterpret_borrow<py::dict>(entry);
    Currency amount;
    if (d.contains("Amount")) amount = FromAmount(d["Amount"], Join(at, "Amount"));
    Payment& sub = payment.AddSubPayment(amount);
    ApplyPayment(entry, sub, at);
  }
}

// The properties of a dict (or keyword arguments), in the order the JSON form applies them:
// plain properties, then SubPayments, then an explicit AmountDetails, then ProvisionCode.
void ApplyPayment(py::handle source, Payment& payment, std::string_view where) {
  py::dict d = py::reinterpret_borrow<py::dict>(source);
  for (auto item : d) {
    if (!PyUnicode_Check(item.first.ptr())) FailType(where, msg::kJsonText);
    const std::string key = item.first.cast<std::string>();
    if (key != kSubPayments && FindProperty(key) == nullptr)
      throw py::type_error(std::string(msg::kJsonUnknownProperty) + Join(where, key));
  }
  for (auto item : d) {
    const std::string key = item.first.cast<std::string>();
    if (key == kSubPayments || key == kAmountDetails || key == kProvisionCode) continue;
    SetProperty(payment, *FindProperty(key), item.second, Join(where, key));
  }
  if (d.contains(kSubPayments.data()))
    ApplySubPayments(d[kSubPayments.data()], payment, Join(where, kSubPayments));
  for (std::string_view last : {kAmountDetails, kProvisionCode})
    if (d.contains(last.data()))
      SetProperty(payment, *FindProperty(last), d[last.data()], Join(where, last));
}

py::dict PaymentToDict(Payment& payment) {
  py::dict out;
  for (const Property& p : kProperties)
    if (IsSet(payment, p)) out[py::str(p.name.data(), p.name.size())] = GetProperty(payment, p);
  if (const Collection<Payment>* subs = payment.SubPaymentsIfAny(); subs && !subs->empty()) {
    py::list list;
    for (std::size_t i = 1; i <= subs->Count(); ++i)
      list.append(PaymentToDict(payment.SubPayments().Item(i)));
    out[kSubPayments.data()] = list;
  }
  return out;
}

// A payment list for writing: dicts and Payment objects, in order.
Collection<Payment> PaymentsFrom(py::handle payments) {
  Collection<Payment> out;
  if (payments.is_none()) return out;
  if (PyUnicode_Check(payments.ptr()) || PyDict_Check(payments.ptr()) ||
      !PyObject_HasAttrString(payments.ptr(), "__iter__"))
    FailType("payments", msg::kJsonArray);
  std::size_t i = 0;
  for (py::handle entry : payments) {
    const std::string where = "payments[" + std::to_string(i++) + "]";
    if (py::isinstance<Payment>(entry)) {
      out.Add(entry.cast<const Payment&>());
    } else if (PyDict_Check(entry.ptr())) {
      ApplyPayment(entry, out.Emplace(), where);
    } else {
      FailType(where, msg::kPyPayment);
    }
  }
  return out;
}

// ---- Writing settings by name (the command's names) ----

using OrgNumberAccess = facade::OrgNumberSetting;
using CompanyAddressAccess = facade::CompanyAddressSetting;
using Setting = facade::WriteSetting;
constexpr const auto& kSettings = facade::kWriteSettings;

// The text table of an address given as a dict: column names in row 1, values in row 2.
std::string CompanyAddressText(py::handle v, std::string_view name) {
  static constexpr std::string_view kColumns[] = {"adresse", "postnr", "poststed", "landkode"};
  py::dict d = py::reinterpret_borrow<py::dict>(v);
  for (auto item : d) {
    const std::string key = py::str(item.first);
    bool known = false;
    for (auto c : kColumns) known = known || key == c;
    if (!known) throw py::type_error(std::string(msg::kJsonUnknownProperty) + Join(name, key));
  }
  TextTable table;
  std::size_t column = 1;
  for (auto c : kColumns) {
    table.SetCell(column, 1, std::string(c));
    const std::string key(c);
    table.SetCell(column, 2,
                  d.contains(key) && !d[key.c_str()].is_none()
                      ? FromText(d[key.c_str()], Join(name, c))
                      : std::string());
    ++column;
  }
  return table.ToText();
}

void ApplySettings(py::handle settings, Paymentfile& file) {
  if (settings.is_none()) return;
  if (!PyDict_Check(settings.ptr())) FailType("settings", msg::kJsonObject);
  for (auto item : py::reinterpret_borrow<py::dict>(settings)) {
    const std::string key = py::str(item.first);
    const std::string name = "settings." + key;
    const Setting* found = nullptr;
    for (const Setting& s : kSettings)
      if (key == s.name) found = &s;
    if (found == nullptr) throw py::type_error(std::string(msg::kJsonUnknownProperty) + name);
    py::handle v = item.second;
    if (v.is_none()) continue;
    std::visit(
        [&](auto at) {
          using A = decltype(at);
          if constexpr (std::is_same_v<A, std::string Paymentfile::*>) {
            file.*at = FromText(v, name);
          } else if constexpr (std::is_same_v<A, std::int32_t Paymentfile::*>) {
            file.*at = static_cast<std::int32_t>(
                FromInteger(v, name, INT32_MIN, INT32_MAX, msg::kJsonInt32));
          } else if constexpr (std::is_same_v<A, std::int16_t Paymentfile::*>) {
            file.*at = static_cast<std::int16_t>(
                FromInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
          } else if constexpr (std::is_same_v<A, bool Paymentfile::*>) {
            file.*at = FromFlag(v, name);
          } else if constexpr (std::is_same_v<A, OrgNumberAccess>) {
            file.SetOrgNumber(FromText(v, name));
          } else {
            if (PyUnicode_Check(v.ptr()))
              file.SetCompanyAddress(v.cast<std::string>());
            else if (PyDict_Check(v.ptr()))
              file.SetCompanyAddress(CompanyAddressText(v, name));
            else
              FailType(name, msg::kJsonAddress);
          }
        },
        found->at);
  }
}

std::optional<std::int16_t> Int16Of(py::handle v) {
  if (PyBool_Check(v.ptr()) || !PyLong_Check(v.ptr())) return std::nullopt;
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (overflow != 0 || n < INT16_MIN || n > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(n);
}

// A name or a 16-bit number (passed on, so the library's own refusal is what the caller sees).
std::int16_t FormatCode(py::handle v) {
  if (auto n = Int16Of(v)) return *n;
  const std::string text = py::str(v);
  if (text == "bbs") return Paymentfile::kBBS;
  if (text == "telepay") return Paymentfile::kTelepay;
  if (text == "iso20022") return Paymentfile::kIso20022;
  throw py::value_error(std::string(msg::kPyUnknownFormat) + text);
}

std::int16_t TypeCode(py::handle v) {
  if (auto n = Int16Of(v)) return *n;
  const std::string text = py::str(v);
  if (text == "wages") return Paymentfile::kWages;
  if (text == "foreign") return Paymentfile::kForeign;
  if (text == "domestic") return Paymentfile::kDomestic;
  if (text == "cancel-message") return Paymentfile::kCancelMessage;
  if (text == "cancel-payments") return Paymentfile::kCancelPayments;
  throw py::value_error(std::string(msg::kPyUnknownType) + text);
}

// ---- Inputs ----

// What a reading starts from: a path the library opens itself, or bytes shared by every reading.
struct Source {
  std::string path;
  std::shared_ptr<BinaryBuffer> bytes;

  void ApplyTo(Paymentfile& pf) const {
    if (bytes)
      pf.SetfileBD(bytes);
    else
      pf.Setfilename(path);
  }
};

// bytes-like: the content; str or os.PathLike: a path, which must name a regular file (a FIFO
// or a device could hold the reading forever).
Source SourceOf(py::handle v) {
  Source s;
  if (PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr()) || PyMemoryView_Check(v.ptr())) {
    py::bytes b = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(v.ptr()));
    if (!b) throw py::error_already_set();
    s.bytes = std::make_shared<BinaryBuffer>(std::string(b));
    return s;
  }
  PyObject* fs = PyOS_FSPath(v.ptr());
  if (fs == nullptr) {
    PyErr_Clear();
    FailType("source", msg::kPySource);
  }
  py::object path = py::reinterpret_steal<py::object>(fs);
  if (!PyUnicode_Check(path.ptr())) path = path.attr("decode")();
  s.path = path.cast<std::string>();
  struct stat st {};
  if (::stat(s.path.c_str(), &st) != 0) {
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, s.path.c_str());
    throw py::error_already_set();
  }
  if (!S_ISREG(st.st_mode)) {
    py::object err = py::module_::import("builtins")
                         .attr("OSError")(EINVAL, std::string(msg::kPyNotRegularFile), s.path);
    PyErr_SetObject(PyExc_OSError, err.ptr());
    throw py::error_already_set();
  }
  return s;
}

// The text of a source: the bytes, or the file's bytes.
std::string TextOf(py::handle v) {
  Source s = SourceOf(v);
  if (s.bytes) return s.bytes->bytes();
  BinaryBuffer b;
  if (!b.LoadFile(s.path)) {
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, s.path.c_str());
    throw py::error_already_set();
  }
  return std::move(b.bytes());
}

// ---- Reading ----

// What the reader has to say beyond the payments: today the text of the records it dropped
// (m_error after a reading that succeeded), one finding of severity "warning".
// The findings of the reading, each a dict with the keys of the command's JSON (`check`):
// severity, code, message, line, then the parts of the place that apply. A failure of the
// reading that no finding names is one warning with its text.
py::list FindingsOf(Paymentfile& pf) {
  py::list out;
  const std::vector<Finding> findings = pf.Findings();
  for (const Finding& finding : findings) {
    const FindingPlace& p = finding.place;
    py::dict f;
    f["severity"] = std::string(finding.severity == Severity::kError ? msg::kSeverityError
                                                                      : msg::kSeverityWarning);
    f["code"] = ToText(finding.code);
    f["message"] = ToText(finding.message);
    f["line"] = p.line;
    if (!p.record.empty()) f["record"] = ToText(p.record);
    if (!p.field.empty()) f["field"] = ToText(p.field);
    if (p.first > 0) f["positions"] = py::make_tuple(p.first, p.last > 0 ? p.last : p.first);
    if (!p.path.empty()) f["path"] = ToText(p.path);
    out.append(f);
  }
  if (findings.empty() && !pf.m_error.empty()) {
    py::dict f;
    f["severity"] = std::string(msg::kSeverityWarning);
    f["message"] = ToText(pf.m_error);
    out.append(f);
  }
  return out;
}

// A Paymentfile of the source with the detection run. The detection runs inside a reading that
// stops at the first payment: a detection asked for on its own (IsOcr and the like) keeps the
// payments a file from the clearing house was read into on the way, the whole file of them;
// inside VisitPayments it keeps none.
std::unique_ptr<Paymentfile> Detected(const Source& source) {
  auto pf = std::make_unique<Paymentfile>();
  source.ApplyTo(*pf);
  pf->VisitPayments([](Payment&) { return false; });
  return pf;
}

bool KnownKind(Paymentfile& pf) {
  return pf.IsTelepay() || pf.IsBBS() || pf.IsISO20022() || pf.IsReceipt() || pf.IsOcr() ||
         pf.IsReceptionReturn() || pf.IsCancelationReturn() || pf.IsOutgoing();
}

// A received file: its kind and header from the detection; totals and findings from a reading
// that keeps no payment; payments through PaymentStream.
struct ReadFile {
  Source source;
  // The Paymentfile of the detection, handed to the first reading that needs one so that the
  // file is not detected (an XML message not parsed) twice.
  std::unique_ptr<Paymentfile> spare;
  py::dict kind, header;
  std::optional<py::dict> totals;
  std::optional<py::list> findings;

  std::unique_ptr<Paymentfile> TakePaymentfile() {
    if (spare) return std::move(spare);
    return Detected(source);
  }

  // Totals and findings of a Paymentfile that has read its payments to the end.
  void TakeTotals(Paymentfile& pf) {
    py::dict t;
    t["OrgNumber"] = ToText(pf.OrgNumber());
    if (const Collection<std::string>* giros = pf.ListOfPaymentGiros()) {
      py::list list;
      for (const std::string& g : *giros) list.append(ToText(g));
      t["ListOfPaymentGiros"] = list;
    } else {
      t["ListOfPaymentGiros"] = py::none();
    }
    t["HasMultiplePaymentGiros"] = pf.HasMultiplePaymentGiros();
    TextTable table;
    table.LoadFromText(pf.AvtaleGiroData());
    py::list rows;
    for (std::size_t r = 1; r <= table.RowCount(); ++r)
      rows.append(py::make_tuple(ToText(table.GetCell(1, r)), ToText(table.GetCell(2, r))));
    t["AvtaleGiro"] = rows;
    totals = t;
    findings = FindingsOf(pf);
  }

  void EnsureTotals() {
    if (totals) return;
    std::unique_ptr<Paymentfile> pf = TakePaymentfile();
    const bool ok = pf->VisitPayments([](Payment&) { return true; });
    if (!ok && !pf->m_error.empty()) throw Failure(pf->m_error);
    TakeTotals(*pf);
  }
};

std::shared_ptr<ReadFile> Read(py::handle source_arg) {
  auto file = std::make_shared<ReadFile>();
  file->source = SourceOf(source_arg);
  std::unique_ptr<Paymentfile> pf = Detected(file->source);
  if (!KnownKind(*pf))
    throw Failure(pf->m_error.empty() ? std::string(msg::kNoKnownKind) : pf->m_error);
  file->kind["IsTelepay"] = pf->IsTelepay();
  file->kind["IsBBS"] = pf->IsBBS();
  file->kind["IsISO20022"] = pf->IsISO20022();
  file->kind["IsReceipt"] = pf->IsReceipt();
  file->kind["IsOcr"] = pf->IsOcr();
  file->kind["IsReceptionReturn"] = pf->IsReceptionReturn();
  file->kind["IsCancelationReturn"] = pf->IsCancelationReturn();
  file->kind["IsOutgoing"] = pf->IsOutgoing();
  file->header["ISOMsgID"] = ToText(pf->ISOMsgID());
  file->header["ISOCreDtTm"] = ToText(pf->ISOCreDtTm());
  file->header["ISOOriginalMsgId"] = ToText(pf->ISOOriginalMsgId());
  file->header["ISOGrpSts"] = ToText(pf->ISOGrpSts());
  file->header["ISOGrpStsDesc"] = ToText(pf->ISOGrpStsDesc());
  file->header["BBSshipmentid"] = ToText(pf->BBSshipmentid());
  file->header["BBSContractid"] = ToText(pf->BBSContractid);
  file->spare = std::move(pf);
  return file;
}

// The payments of one reading, pulled a batch at a time from VisitPayments running on a stack
// of its own (see the top of this file).
class PaymentStream {
 public:
  static constexpr std::size_t kBatch = 256;
  // Room for the readers as a thread's default stack gives it; pages are taken only when used.
  static constexpr std::size_t kStackSize = 8u << 20;

  // The Paymentfile comes detected: the detection (an XML message's parse) runs on Python's own
  // stack, the coroutine only reads.
  explicit PaymentStream(std::shared_ptr<ReadFile> file)
      : file_(std::move(file)), pf_(file_->TakePaymentfile()) {
    batch_.reserve(kBatch);
  }
  ~PaymentStream() {
    Close();
    if (stack_ != nullptr) ::munmap(stack_, kStackSize);
  }
  PaymentStream(const PaymentStream&) = delete;
  PaymentStream& operator=(const PaymentStream&) = delete;

  // The next payment; nullptr after the last. Throws Failure when the reading failed.
  std::unique_ptr<Payment> Next() {
    // The reader's frames were entered on one thread and may keep that thread's own storage.
    if (state_ != State::kNew && std::this_thread::get_id() != thread_)
      throw py::value_error(std::string(msg::kPyOtherThread));
    if (pos_ == batch_.size() && state_ != State::kDone) {
      batch_.clear();
      pos_ = 0;
      Resume();
      if (state_ == State::kDone) Finished();
    }
    if (pos_ < batch_.size()) return std::move(batch_[pos_++]);
    return nullptr;
  }

  // Ends the reading where it stands: the payments not taken yet are not read. From any thread
  // (the collector may drop an iterator anywhere): the reader only returns from its frames.
  void Close() {
    if (state_ == State::kSuspended) {
      stop_ = true;
      Resume();
    }
    state_ = State::kDone;
    batch_.clear();
    pos_ = 0;
  }

  py::list Findings() const { return FindingsOf(*pf_); }

 private:
  enum class State { kNew, kSuspended, kDone };

  // AddressSanitizer is told of every switch between the two stacks (it keeps a shadow of each).
  // Into the reader: the reader's stack; back: the stack the caller last switched from.
  void SwitchingToReader() {
#ifdef SORVALEN_ASAN_FIBERS
    __sanitizer_start_switch_fiber(&caller_fake_, stack_, kStackSize);
#endif
  }
  void BackFromReader() {
#ifdef SORVALEN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(caller_fake_, nullptr, nullptr);
#endif
  }
  void InReader() {
#ifdef SORVALEN_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(reader_fake_, &caller_bottom_, &caller_size_);
#endif
  }
  void SwitchingToCaller(bool for_good) {
#ifdef SORVALEN_ASAN_FIBERS
    __sanitizer_start_switch_fiber(for_good ? nullptr : &reader_fake_, caller_bottom_,
                                   caller_size_);
#else
    (void)for_good;
#endif
  }

  void Resume() {
    if (state_ == State::kNew) {
      void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
      if (stack == MAP_FAILED) throw std::bad_alloc();
      stack_ = stack;
      ::mprotect(stack_, 4096, PROT_NONE);  // a guard page below the stack
      ::getcontext(&reader_);
      reader_.uc_stack.ss_sp = stack_;
      reader_.uc_stack.ss_size = kStackSize;
      reader_.uc_link = &caller_;
      thread_ = std::this_thread::get_id();
      const auto self = reinterpret_cast<std::uintptr_t>(this);
      ::makecontext(&reader_, reinterpret_cast<void (*)()>(&Entry), 2,
                    static_cast<unsigned>(self >> 32), static_cast<unsigned>(self & 0xffffffffu));
    }
    SwitchingToReader();
    ::swapcontext(&caller_, &reader_);
    BackFromReader();
  }

  static void Entry(unsigned high, unsigned low) {
    auto* self = reinterpret_cast<PaymentStream*>((static_cast<std::uintptr_t>(high) << 32) | low);
    self->InReader();
    self->Run();
    self->SwitchingToCaller(true);
  }

  // On the reader's stack. VisitPayments never throws: a failure of the callback (no memory for
  // a payment) ends the reading as a failure with its text in m_error.
  void Run() noexcept {
    ok_ = pf_->VisitPayments([this](Payment& p) {
      if (stop_) return false;
      batch_.push_back(std::make_unique<Payment>(std::move(p)));
      if (batch_.size() >= kBatch) {
        state_ = State::kSuspended;
        SwitchingToCaller(false);
        ::swapcontext(&reader_, &caller_);
        InReader();
      }
      return !stop_;
    });
    state_ = State::kDone;
  }  // returns to caller_ through uc_link

  // After the reading ended by itself: a failure raises (the payments before it were handed
  // out); a reading to the end gives the file its totals when it has none yet.
  void Finished() {
    if (stop_) return;
    if (!ok_) {
      if (!pf_->m_error.empty()) throw Failure(pf_->m_error);
      return;
    }
    if (!file_->totals) file_->TakeTotals(*pf_);
  }

  std::shared_ptr<ReadFile> file_;
  std::unique_ptr<Paymentfile> pf_;
  std::vector<std::unique_ptr<Payment>> batch_;
  std::size_t pos_ = 0;
  State state_ = State::kNew;
  bool stop_ = false;
  bool ok_ = false;
  void* stack_ = nullptr;
  std::thread::id thread_;
  void* caller_fake_ = nullptr;
  void* reader_fake_ = nullptr;
  const void* caller_bottom_ = nullptr;
  std::size_t caller_size_ = 0;
  ucontext_t caller_{};
  ucontext_t reader_{};
};

// ---- Module functions ----

py::tuple Write(py::handle format, py::handle type, py::handle payments, py::handle settings,
                const std::string& dest) {
  const std::int16_t f = FormatCode(format);
  const std::int16_t t = TypeCode(type);
  Paymentfile file;
  ApplySettings(settings, file);
  Collection<Payment> list = PaymentsFrom(payments);
  std::string written;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = file.WritePaymentfile(f, t, list, dest, written);
  }
  if (!ok) throw Failure(file.m_error);
  return py::make_tuple(ToText(written), file.HeadSequencenr, file.TelepayTransSequence);
}

// The command's sum: a Telepay, BBS or ISO 20022 file.
py::object Sum(py::handle source, const std::string& giro, bool in_currency) {
  const Source s = SourceOf(source);
  Paymentfile file;
  s.ApplyTo(file);
  if (!file.IsTelepay() && !file.IsBBS() && !file.IsISO20022())
    throw Failure(std::string(msg::kNoKnownKind));
  Currency sum;
  {
    py::gil_scoped_release release;
    sum = file.GetFileSum(giro, in_currency);
  }
  if (file.m_error.rfind(msg::kFileSumPrefix, 0) == 0) throw Failure(file.m_error);
  return ToDecimal(sum);
}

py::list Split(py::handle source, const std::string& dest) {
  const Source s = SourceOf(source);
  Paymentfile file;
  s.ApplyTo(file);
  if (!file.IsTelepay() && !file.IsBBS() && !file.IsISO20022())
    throw Failure(std::string(msg::kNoKnownKind));
  Collection<Paymentfile> parts;
  {
    py::gil_scoped_release release;
    parts = file.SplitFile(dest);
  }
  if (file.m_error.rfind(msg::kSplitFilePrefix, 0) == 0) throw Failure(file.m_error);
  py::list paths;
  for (const Paymentfile& part : parts) paths.append(ToText(part.filename()));
  return paths;
}

py::str Hash(py::handle source) {
  const StringBuffer xml(TextOf(source));
  Paymentfile file;
  std::string digest;
  {
    py::gil_scoped_release release;
    digest = file.GetHashOfFile(xml);
  }
  if (digest.empty()) throw Failure(file.m_error);
  return ToText(digest);
}

py::bytes Asic(py::handle source, const std::string& name, const std::string& ssn,
               const std::string& auth_ref, const std::string& auth_time) {
  const StringBuffer xml(TextOf(source));
  Paymentfile file;
  std::shared_ptr<BinaryBuffer> archive;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = file.GetNetsAsicPackage(xml, name, ssn, auth_ref, auth_time, archive);
  }
  if (!ok || !archive) throw Failure(file.m_error);
  return py::bytes(archive->bytes());
}

void Validate(py::handle source, py::handle schema) {
  const std::string xml = TextOf(source);
  std::string xsd(msg::kSchemaFileName);
  if (!schema.is_none()) {
    PyObject* fs = PyOS_FSPath(schema.ptr());
    if (fs == nullptr) throw py::error_already_set();
    py::object path = py::reinterpret_steal<py::object>(fs);
    if (!PyUnicode_Check(path.ptr())) path = path.attr("decode")();
    xsd = py::module_::import("os.path").attr("abspath")(path).cast<std::string>();
  }
  cXML validator;
  bool ok = false;
  {
    py::gil_scoped_release release;
    ok = validator.Validate("", xml, xsd);
  }
  if (!ok) throw Failure(validator.m_error);
}

py::str Codes(const std::string& table, const std::string& code) {
  if (table == "status") return ToText(StatusCodeText(code));
  if (table == "cancellation") return ToText(CancellationStatusText(code));
  if (table == "reason") return ToText(ReasonCodeText(code));
  throw py::value_error(std::string(msg::kPyUnknownCodeTable) + table);
}

void SetNow(py::handle when) {
  if (when.is_none()) {
    SetFixedNow(std::nullopt);
    return;
  }
  if (!PyDate_Check(when.ptr())) FailType("now", msg::kPyDate);
  SetFixedNow(FromDate(when, "now"));
}

}  // namespace
}  // namespace sorvalen::python

PYBIND11_MODULE(_sorvalen, m) {
  using namespace sorvalen;
  using namespace sorvalen::python;
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();

  m.doc() = "Norwegian bank payment files: the sorvalen library for Python.";
  py::register_exception<Failure>(m, "Error");

  py::class_<Payment> payment(m, "Payment",
                              "A payment or sub-payment, with the library's property names.");
  payment
      .def(py::init([](py::kwargs props) {
        auto p = std::make_unique<Payment>();
        ApplyPayment(props, *p, "");
        return p;
      }))
      .def(py::init([](py::dict props) {
             auto p = std::make_unique<Payment>();
             ApplyPayment(props, *p, "");
             return p;
           }),
           py::arg("properties"));
  for (const Property& prop : kProperties) {
    const Property* at = &prop;
    payment.def_property(
        prop.name.data(),  // a literal's view: terminated
        [at](Payment& p) { return GetProperty(p, *at); },
        [at](Payment& p, py::handle v) { SetProperty(p, *at, v, at->name); });
  }
  payment.def_property(
      "SubPayments",
      [](py::object self) {
        Payment& p = self.cast<Payment&>();
        py::list out;
        if (p.SubPaymentsIfAny() != nullptr)
          for (Payment& sub : p.SubPayments())
            out.append(py::cast(&sub, py::return_value_policy::reference_internal, self));
        return out;
      },
      [](Payment& p, py::handle v) { ApplySubPayments(v, p, kSubPayments); });
  payment.def_property_readonly("RateFactor", [](Payment& p) { return p.RateFactor(); });
  payment.def(
      "add_sub_payment",
      [](py::object self, py::handle amount, py::kwargs props) {
        Payment& p = self.cast<Payment&>();
        Payment& sub = p.AddSubPayment(FromAmount(amount, "Amount"));
        if (props.contains("Amount")) props.attr("pop")("Amount");
        ApplyPayment(props, sub, "");
        return py::cast(&sub, py::return_value_policy::reference_internal, self);
      },
      py::arg("amount"));
  payment.def("to_dict", [](Payment& p) { return PaymentToDict(p); });
  payment.def("__eq__", [](Payment& a, py::handle b) -> py::object {
    if (!py::isinstance<Payment>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    return py::bool_(PaymentToDict(a).equal(PaymentToDict(b.cast<Payment&>())));
  });
  payment.attr("__hash__") = py::none();
  payment.def("__repr__", [](Payment& p) {
    std::string out = "Payment(";
    bool first = true;
    for (auto item : PaymentToDict(p)) {
      if (!first) out += ", ";
      first = false;
      out +=
          py::str(item.first).cast<std::string>() + "=" + py::repr(item.second).cast<std::string>();
    }
    return out + ")";
  });

  py::class_<PaymentStream>(m, "PaymentIterator", "The payments of a reading, one at a time.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__",
           [](PaymentStream& s) -> py::object {
             std::unique_ptr<Payment> p = s.Next();
             if (!p) throw py::stop_iteration();
             return py::cast(std::move(p));
           })
      .def("close", &PaymentStream::Close)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](PaymentStream& s, py::args) { s.Close(); })
      .def_property_readonly("findings", &PaymentStream::Findings);

  py::class_<ReadFile, std::shared_ptr<ReadFile>>(m, "File", "A file received from the bank.")
      .def_readonly("kind", &ReadFile::kind)
      .def_readonly("header", &ReadFile::header)
      .def_property_readonly("totals",
                             [](ReadFile& f) {
                               f.EnsureTotals();
                               return *f.totals;
                             })
      .def_property_readonly("findings",
                             [](ReadFile& f) {
                               f.EnsureTotals();
                               return *f.findings;
                             })
      .def(
          "payments",
          [](std::shared_ptr<ReadFile> f) { return std::make_unique<PaymentStream>(std::move(f)); })
      .def("__iter__", [](std::shared_ptr<ReadFile> f) {
        return std::make_unique<PaymentStream>(std::move(f));
      });

  m.def("read", &Read, py::arg("source"));
  m.def("_write", &Write, py::arg("format"), py::arg("type"), py::arg("payments"),
        py::arg("settings"), py::arg("dest"));
  m.def("sum", &Sum, py::arg("source"), py::arg("giro") = "", py::arg("in_currency") = false);
  m.def("split", &Split, py::arg("source"), py::arg("dest") = "");
  m.def("hash", &Hash, py::arg("source"));
  m.def("_asic", &Asic, py::arg("source"), py::arg("name"), py::arg("ssn"), py::arg("auth_ref"),
        py::arg("auth_time"));
  m.def("validate", &Validate, py::arg("source"), py::arg("schema") = py::none());
  m.def("codes", &Codes, py::arg("table"), py::arg("code"));
  m.def("set_now", &SetNow, py::arg("now"));
}
