// The write half of Paymentfile: picks the writer of the family, hands it the settings, lets it
// format the payments and writes the result to a file or into the host's buffer.
//
// A flat file (BBS, Telepay) is written as Windows-1252 lines ending in CR LF. It is complete or
// absent: a failed write or close removes the partial file, and the sequence counters are taken
// back from the writer only after the whole file is written (or when it had no lines at all).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <concepts>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "bbs/cbbs.h"
#include "common/errors.h"
#include "common/messages.h"
#include "iso20022/out/ciso20022.h"
#include "iso20022/out/cisocamt55.h"
#include "platform/text_table.h"
#include "platform/xml_tree.h"
#include "sorvalen/paymentfile.h"
#include "telepay/ctelepay.h"

namespace sorvalen {
namespace {

// Every writer offers the same members; FormatData gives a line list (flat families) or an XML
// document (ISO 20022).
template <class W>
concept PaymentWriter = requires(W w, Collection<Payment>& payments, std::int16_t type) {
  w.OrgNumber;
  w.GiroFromSetting;
  w.HeadSequencenr;
  w.m_error;
  w.FormatData(payments, type);
};

template <class W>
concept FlatWriter = PaymentWriter<W> && requires(W w, Collection<Payment>& p, std::int16_t t) {
  { w.FormatData(p, t) } -> std::same_as<std::optional<TextTable>>;
};

template <class W>
concept IsoWriter = PaymentWriter<W> && requires(W w, Collection<Payment>& p, std::int16_t t) {
  { w.FormatData(p, t) } -> std::same_as<std::optional<XmlTree>>;
};

using AnyWriter = std::variant<cBBS, cTelepay, cISO20022, cISOcamt55>;
static_assert(FlatWriter<cBBS> && FlatWriter<cTelepay>);
static_assert(IsoWriter<cISO20022> && IsoWriter<cISOcamt55>);

constexpr std::int16_t kWages = 1, kForeign = 2, kDomestic = 3, kCancel98 = 98, kCancel99 = 99;

bool IsCancellation(std::int16_t paymenttype) {
  return paymenttype == kCancel98 || paymenttype == kCancel99;
}

// The facade's settings at the time of the call, as the writers receive them.
struct WriterSettings {
  std::string Companyname, CompanyAddress, CreatedBy, GiroFromSetting, BBSCustomerid,
      BBSContractid, Division, Operator, msgid, ISOInitgPtyID, ISODbtrId, ISODivision, OrgNumber;
  std::int32_t TelepayTransSequence = 0, HeadSequencenr = 0;
  std::int16_t BatchBookingType = 0;
};

WriterSettings SnapshotOf(const Paymentfile& pf, const std::string& org_number) {
  WriterSettings s;
  s.Companyname = pf.Companyname, s.CompanyAddress = pf.CompanyAddress();
  s.CreatedBy = pf.CreatedBy, s.GiroFromSetting = pf.GiroFromSetting;
  s.BBSCustomerid = pf.BBSCustomerid, s.BBSContractid = pf.BBSContractid;
  s.Division = pf.Division, s.Operator = pf.Operator, s.msgid = pf.msgid;
  s.ISOInitgPtyID = pf.ISOInitgPtyID, s.ISODbtrId = pf.ISODbtrId, s.ISODivision = pf.ISODivision;
  s.OrgNumber = org_number;
  s.TelepayTransSequence = pf.TelepayTransSequence, s.HeadSequencenr = pf.HeadSequencenr;
  s.BatchBookingType = pf.BatchBookingType;
  return s;
}

// ---- Files ----

// The folder with a final "/"; an empty folder gives "/".
std::string EnsureLastSlash(const std::string& path) {
  if (path.empty() || path.back() != '/') return path + "/";
  return path;
}

// UTF-8 text as Windows-1252 bytes; a character without a Windows-1252 byte (or a byte that is
// not part of well-formed UTF-8) becomes "?", so every character is one byte.
std::string ToWindows1252(std::string_view text) {
  static constexpr std::pair<char32_t, unsigned char> kHigh[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
      {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
      {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
      {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
      {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
      {0x017E, 0x9E}, {0x0178, 0x9F}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= text.size();
    char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    char mapped = '?';
    if (cp >= 0xA0 && cp <= 0xFF) {
      mapped = static_cast<char>(cp);
    } else {
      for (const auto& [from, to] : kHigh)
        if (from == cp) mapped = static_cast<char>(to);
    }
    out += mapped;
  }
  return out;
}

// Writes bytes to path, creating or truncating it. On any failure (open, write, close) the file
// is removed and error holds the description.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "Cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  std::string what = "Cannot write ";
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
    what = "Cannot close ";
  }
  if (failure == 0) return true;
  error = what + path + ": " + std::strerror(failure);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

// The rows of a line list as Windows-1252 lines ending in CR LF.
bool WriteFlatFile(const std::string& path, const TextTable& lines, std::string& error) {
  std::string bytes;
  bytes.reserve(lines.RowCount() * 82);
  for (std::size_t row = 1; row <= lines.RowCount(); ++row) {
    bytes += ToWindows1252(lines.GetCell(1, row));
    bytes += "\r\n";
  }
  return WriteWholeFile(path, bytes, error);
}

// The writer for the family and type with its settings, or nothing when the family does not
// write that type ("Not supported on this format"). An unknown family is a run-time error.
std::optional<AnyWriter> PrepareWriter(const WriterSettings& s, std::int16_t paymentformat,
                                       std::int16_t paymenttype) {
  std::optional<AnyWriter> writer;
  switch (paymentformat) {
    case Paymentfile::kBBS: {
      if (IsCancellation(paymenttype)) return std::nullopt;
      cBBS w;
      w.BBSCustomerid = s.BBSCustomerid;
      w.BBSContractid = s.BBSContractid;
      w.Companyname = s.Companyname;
      writer.emplace(std::move(w));
      break;
    }
    case Paymentfile::kTelepay: {
      if (IsCancellation(paymenttype)) return std::nullopt;
      cTelepay w;
      w.TelepayTransSequence = s.TelepayTransSequence;
      w.Division = s.Division;
      w.Operator = s.Operator;
      writer.emplace(std::move(w));
      break;
    }
    case Paymentfile::kIso20022: {
      auto common = [&s](auto& w) {
        w.Companyname = s.Companyname;
        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, cISO20022>)
          w.CompanyAddress = s.CompanyAddress;
        w.msgid = s.msgid;
        w.InitgPtyId = s.ISOInitgPtyID;
        w.DbtrId = s.ISODbtrId;
        w.Division = s.ISODivision;
        w.CreatedBy = s.CreatedBy;
      };
      if (IsCancellation(paymenttype)) {
        cISOcamt55 w;
        common(w);
        writer.emplace(std::move(w));
      } else {
        cISO20022 w;
        w.BatchBooking = s.BatchBookingType == 1;
        common(w);
        writer.emplace(std::move(w));
      }
      break;
    }
    default:
      throw RuntimeError(std::string(msg::kUnknownPaymentformat) + std::to_string(paymentformat));
  }
  std::visit(
      [&s](auto& w) {
        w.OrgNumber = s.OrgNumber;
        w.GiroFromSetting = s.GiroFromSetting;
        w.HeadSequencenr = s.HeadSequencenr;
      },
      *writer);
  return writer;
}

// "L", "U", "I" or "S" by payment type when the prefix is on; nothing for other types.
std::string FilePrefix(bool use_prefix, std::int16_t paymenttype) {
  if (!use_prefix) return {};
  switch (paymenttype) {
    case kWages: return "L";
    case kForeign: return "U";
    case kDomestic: return "I";
    case kCancel98:
    case kCancel99: return "S";
    default: return {};
  }
}

std::string FileName(std::int16_t paymentformat, std::int16_t paymenttype, bool use_prefix,
                     const std::string& client_part) {
  std::string base, extension;
  switch (paymentformat) {
    case Paymentfile::kBBS: base = "DIRREM", extension = ".BBS"; break;
    case Paymentfile::kTelepay: base = "TILTB", extension = ".TBD"; break;
    case Paymentfile::kIso20022:
      if (IsCancellation(paymenttype))
        base = "ISO_CAMT055_", extension = ".xml";
      else
        base = "ISO20022", extension = ".xml";
      break;
    default: break;
  }
  return FilePrefix(use_prefix, paymenttype) + base + client_part + extension;
}

// The writer's own reason, or ours when it failed without one.
std::string WriterFailure(const std::string& writer_error, std::int16_t paymenttype) {
  if (!writer_error.empty()) return writer_error;
  return std::string(msg::kWritePrefix) + std::string(msg::kUnsupportedPaymenttype) +
         std::to_string(paymenttype);
}

// Format 3 only: the camt.055 or pain.001 document, or nothing with error set.
std::optional<XmlTree> BuildIsoDocument(const WriterSettings& s, std::int16_t paymentformat,
                                        std::int16_t paymenttype, Collection<Payment>& payments,
                                        std::string& error) {
  if (paymentformat == Paymentfile::kBBS || paymentformat == Paymentfile::kTelepay) {
    error = std::string(msg::kOnlyIsoFiles);
    return std::nullopt;
  }
  std::optional<AnyWriter> writer = PrepareWriter(s, paymentformat, paymenttype);
  return std::visit(
      [&](auto& w) -> std::optional<XmlTree> {
        if constexpr (IsoWriter<std::decay_t<decltype(w)>>) {
          std::optional<XmlTree> doc = w.FormatData(payments, paymenttype);
          if (!doc) error = WriterFailure(w.m_error, paymenttype);
          return doc;
        } else {
          throw RuntimeError(std::string(msg::kUnknownPaymentformat) +
                             std::to_string(paymentformat));
        }
      },
      *writer);
}

}  // namespace

bool Paymentfile::WritePaymentfile(std::int16_t paymentformat, std::int16_t paymenttype,
                                   Collection<Payment>& payments, const std::string& destpath,
                                   std::string& retFilename) noexcept {
  return Guarded(m_error, msg::kWritePrefix, [&]() -> bool {
    const WriterSettings settings = SnapshotOf(*this, org_number_);
    std::optional<AnyWriter> writer = PrepareWriter(settings, paymentformat, paymenttype);
    if (!writer) {
      m_error = std::string(msg::kNotSupportedOnFormat);
      return false;
    }
    const std::string path =
        EnsureLastSlash(destpath) +
        FileName(paymentformat, paymenttype, UseFilePrefix, UseClientSpecificFilename);

    return std::visit(
        [&](auto& w) -> bool {
          using W = std::decay_t<decltype(w)>;
          if constexpr (FlatWriter<W>) {
            std::optional<TextTable> lines = w.FormatData(payments, paymenttype);
            if (!lines) {
              m_error = WriterFailure(w.m_error, paymenttype);
              return false;
            }
            auto read_back = [&] {
              if constexpr (std::is_same_v<W, cTelepay>) TelepayTransSequence = w.TelepayTransSequence;
              HeadSequencenr = w.HeadSequencenr;
            };
            if (lines->RowCount() == 0) {
              m_error = std::string(msg::kNoRecordsToExport);
              read_back();
              return false;
            }
            std::string error;
            if (!WriteFlatFile(path, *lines, error)) {
              m_error = std::string(msg::kWritePrefix) + error;
              return false;
            }
            read_back();
            retFilename = path;
            return true;
          } else {
            std::optional<XmlTree> doc = w.FormatData(payments, paymenttype);
            if (!doc) {
              m_error = WriterFailure(w.m_error, paymenttype);
              return false;
            }
            std::string error;
            if (!WriteWholeFile(path, doc->ToXml(), error)) {
              m_error = std::string(msg::kWriteSavePrefix) + error;
              return false;
            }
            retFilename = path;
            return true;
          }
        },
        *writer);
  });
}

bool Paymentfile::WritePaymentfileSB(std::int16_t paymentformat, std::int16_t paymenttype,
                                     Collection<Payment>& payments, const std::string&,
                                     StringBuffer& retFileSB) noexcept {
  std::optional<XmlTree> doc = Guarded(m_error, msg::kWritePrefix, [&] {
    return BuildIsoDocument(SnapshotOf(*this, org_number_), paymentformat, paymenttype, payments, m_error);
  });
  if (!doc) return false;
  try {
    retFileSB.Set(doc->ToXml());
    return true;
  } catch (...) {
    return false;  // the host's buffer could not be filled; m_error stays as it was
  }
}

bool Paymentfile::WritePaymentfileBD(std::int16_t paymentformat, std::int16_t paymenttype,
                                     Collection<Payment>& payments, const std::string&,
                                     BinaryBuffer& retFileBD) noexcept {
  std::optional<XmlTree> doc = Guarded(m_error, msg::kWritePrefix, [&] {
    return BuildIsoDocument(SnapshotOf(*this, org_number_), paymentformat, paymenttype, payments, m_error);
  });
  if (!doc) return false;
  try {
    retFileBD.Set(doc->ToXml());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace sorvalen
