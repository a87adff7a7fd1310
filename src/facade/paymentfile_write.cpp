// The write half of Paymentfile: picks the writer of the family, hands it the settings, lets it
// format the payments and writes the result to a file or into the host's buffer.
//
// A flat file (BBS, Telepay) is written as Windows-1252 lines ending in CR LF. Every file is
// written beside its target and moved into place when complete (OutputFile): a failure leaves an
// earlier file untouched, and the sequence counters are taken back from the writer only after the
// whole file is in place (or when it had no lines at all).
#include <cerrno>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "bbs/bbs_file.h"
#include "common/errors.h"
#include "common/file.h"
#include "common/messages.h"
#include "common/output_file.h"
#include "facade/presend.h"
#include "iso20022/out/camt055_writer.h"
#include "iso20022/out/pain001_writer.h"
#include "platform/codec.h"
#include "platform/fault_hook.h"
#include "platform/text_table.h"
#include "platform/xml_tree.h"
#include "sorvalen/paymentfile.h"
#include "telepay/telepay_file.h"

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

bool IsCancellation(std::int16_t paymenttype) {
  return paymenttype == kCancelMessage || paymenttype == kCancelPayments;
}

// The ISOVersion setting as the ISO writers take it; any other value is a run-time error.
iso_out::IsoVersion IsoVersionOf(std::int16_t setting) {
  switch (setting) {
    case 0:
    case 3:
      return iso_out::IsoVersion::k2009;
    case 9:
      return iso_out::IsoVersion::k2019;
    default:
      throw RuntimeError(std::string(msg::kUnsupportedIsoVersion) + std::to_string(setting));
  }
}

// ---- Files ----

// The rows of a line list as Windows-1252 lines ending in CR LF, the whole content of path.
// The file appears complete or not at all (an earlier file stays as it was on any failure);
// error then holds the description.
bool WriteFlatFile(const std::string& path, const TextTable& lines, std::string& error) {
  OutputFile file;
  if (!file.Open(path, OutputFile::Existing::kReplace)) {
    error = file.m_error;
    return false;
  }
  std::string line;
  for (std::size_t row = 1; row <= lines.RowCount(); ++row) {
    line.clear();
    AppendEncoded(line, lines.LineAt(row), Encoding::kWindows1252);
    line += "\r\n";
    if (!file.Write(line)) break;
  }
  if (file.Commit()) return true;
  error = file.m_error;
  return false;
}

// The document's text as the whole content of path, complete or not at all; the description of
// a failure is left in error. Fault hook: "save" (the file cannot be created).
bool SaveDocument(const std::string& path, const std::string& xml, std::string& error) {
  if (fault::ShouldFail("save")) {
    error = std::string(msg::kCannotOpen) + path + ": " + std::strerror(EIO);
    return false;
  }
  OutputFile file;
  if (file.Open(path, OutputFile::Existing::kReplace) && file.Write(xml) && file.Commit())
    return true;
  error = file.m_error;
  return false;
}

// The writer for the family and type with the facade's settings as they are at the call
// (org_number: the stored OrgNumber, never read from an input), or nothing when the family does
// not write that type ("Not supported on this format"). An unknown family is a run-time error.
std::optional<AnyWriter> PrepareWriter(const Paymentfile& s, const std::string& org_number,
                                       std::int16_t paymentformat, std::int16_t paymenttype) {
  std::optional<AnyWriter> writer;
  switch (paymentformat) {
    case kBBS: {
      if (IsCancellation(paymenttype)) return std::nullopt;
      cBBS w;
      w.BBSCustomerid = s.BBSCustomerid;
      w.BBSContractid = s.BBSContractid;
      w.Companyname = s.Companyname;
      writer.emplace(std::move(w));
      break;
    }
    case kTelepay: {
      if (IsCancellation(paymenttype)) return std::nullopt;
      cTelepay w;
      w.TelepayTransSequence = s.TelepayTransSequence;
      w.Division = s.Division;
      w.Operator = s.Operator;
      writer.emplace(std::move(w));
      break;
    }
    case kIso20022: {
      auto common = [&s](auto& w) {
        w.ISOVersion = IsoVersionOf(s.ISOVersion);
        w.Companyname = s.Companyname;
        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, cISO20022>)
          w.CompanyAddress = s.CompanyAddress();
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
      [&](auto& w) {
        w.OrgNumber = org_number;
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
    case kWages:
      return "L";
    case kForeign:
      return "U";
    case kDomestic:
      return "I";
    case kCancelMessage:
    case kCancelPayments:
      return "S";
    default:
      return {};
  }
}

std::string FileName(std::int16_t paymentformat, std::int16_t paymenttype, bool use_prefix,
                     const std::string& client_part) {
  std::string base, extension;
  switch (paymentformat) {
    case kBBS:
      base = "DIRREM", extension = ".BBS";
      break;
    case kTelepay:
      base = "TILTB", extension = ".TBD";
      break;
    case kIso20022:
      if (IsCancellation(paymenttype))
        base = "ISO_CAMT055_", extension = ".xml";
      else
        base = "ISO20022", extension = ".xml";
      break;
    default:
      break;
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
std::optional<XmlTree> BuildIsoDocument(const Paymentfile& s, const std::string& org_number,
                                        std::int16_t paymentformat, std::int16_t paymenttype,
                                        Collection<Payment>& payments, std::string& error) {
  if (paymentformat == kBBS || paymentformat == kTelepay) {
    error = std::string(msg::kOnlyIsoFiles);
    return std::nullopt;
  }
  std::optional<AnyWriter> writer = PrepareWriter(s, org_number, paymentformat, paymenttype);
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
    std::optional<AnyWriter> writer = PrepareWriter(*this, org_number_, paymentformat, paymenttype);
    if (!writer) {
      m_error = std::string(msg::kNotSupportedOnFormat);
      return false;
    }
    // The file stays inside destpath under the name reported: no empty folder (it would be the
    // root), and a client part that is no plain piece of a file name is refused.
    if (destpath.empty()) {
      m_error = std::string(msg::kWritePrefix) + std::string(msg::kOutNoFolder);
      return false;
    }
    const std::string name =
        FileName(paymentformat, paymenttype, UseFilePrefix, UseClientSpecificFilename);
    if (std::string bad = OutputFile::CheckName(name); !bad.empty()) {
      m_error = std::string(msg::kWritePrefix) + bad;
      return false;
    }
    const std::string path = cFile::EnsureLastSlash(destpath) + name;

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
              if constexpr (std::is_same_v<W, cTelepay>)
                TelepayTransSequence = w.TelepayTransSequence;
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
            if (!SaveDocument(path, doc->Render(), error)) {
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
    return BuildIsoDocument(*this, org_number_, paymentformat, paymenttype, payments, m_error);
  });
  if (!doc) return false;
  try {
    retFileSB.Set(std::move(*doc).ToXml());
    return true;
  } catch (...) {
    return false;  // the host's buffer could not be filled; m_error stays as it was
  }
}

bool Paymentfile::WritePaymentfileBD(std::int16_t paymentformat, std::int16_t paymenttype,
                                     Collection<Payment>& payments, const std::string&,
                                     BinaryBuffer& retFileBD) noexcept {
  std::optional<XmlTree> doc = Guarded(m_error, msg::kWritePrefix, [&] {
    return BuildIsoDocument(*this, org_number_, paymentformat, paymenttype, payments, m_error);
  });
  if (!doc) return false;
  try {
    retFileBD.Set(std::move(*doc).ToXml());
    return true;
  } catch (...) {
    return false;
  }
}

namespace facade {

std::string WriterRefusal(const Paymentfile& settings, const std::string& org_number,
                          std::int16_t paymentformat, std::int16_t paymenttype,
                          Collection<Payment>& payments) noexcept {
  std::string error;
  const bool ok = Guarded(error, msg::kWritePrefix, [&]() -> bool {
    std::optional<AnyWriter> writer =
        PrepareWriter(settings, org_number, paymentformat, paymenttype);
    if (!writer) {
      error = std::string(msg::kNotSupportedOnFormat);
      return false;
    }
    return std::visit(
        [&](auto& w) -> bool {
          if (w.FormatData(payments, paymenttype)) return true;
          error = WriterFailure(w.m_error, paymenttype);
          return false;
        },
        *writer);
  });
  if (ok) return {};
  return error.empty() ? std::string(msg::kWritePrefix) : error;
}

}  // namespace facade

}  // namespace sorvalen
