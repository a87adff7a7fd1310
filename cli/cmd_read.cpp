// sorvalen read FILE   (FILE "-": standard input, handed over as the binary buffer input)
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "json/output.h"
#include "platform/text_table.h"

namespace sorvalen::cli {
namespace {

struct ReadOptions {
  std::string file;
  bool strict = false;
};

// A named input must be a regular file that opens (a device or a pipe could hold the command
// forever); the library reads it itself.
void RequireReadableFile(const std::string& path) {
  // Checked before the open: opening a FIFO without a writer blocks.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw UsageError(std::string(msg::kCliCannotOpen) + path +
                     std::string(msg::kCliNotRegularFile));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    throw UsageError(std::string(msg::kCliCannotOpen) + path + ": " +
                     std::strerror(err ? err : ENOENT));
  }
}

Json AvtaleGiroJson(const std::string& text) {
  TextTable table;
  table.LoadFromText(text);
  Json rows = Json::array();
  for (std::size_t r = 1; r <= table.RowCount(); ++r)
    rows.push_back(Json::array({table.GetCell(1, r), table.GetCell(2, r)}));
  return rows;
}

// Prints the object with "payments" as its last member, as PrintJson would print it. The
// payments are written one by one as the reading hands them over: a large file is never held as
// payments nor as JSON.
void PrintWithPayments(Json out, Paymentfile& pf, bool readable) {
  std::string head = DumpJson(out);  // "{\n ... \n}", an object of at least one member
  head.resize(head.size() - 2);      // reopened after its last member
  head += ",\n  \"payments\": ";
  std::cout << head;
  if (!readable) {
    std::cout << "null";
  } else {
    PaymentsJsonStream payments(std::cout, 2);
    pf.VisitPayments([&payments](Payment& p) {
      payments.Add(p);
      return true;
    });
    payments.Finish();
  }
  std::cout << "\n}\n" << std::flush;
}

int RunRead(const ReadOptions& o) {
  Paymentfile pf;
  if (o.file == "-") {
    pf.SetfileBD(std::make_shared<BinaryBuffer>(ReadInputBytes(o.file)));
  } else {
    RequireReadableFile(o.file);
    pf.Setfilename(o.file);
  }
  // A first reading keeps no payment: it gives the totals printed before the payments (a Telepay
  // or BBS file is then read a second time as the payments are printed).
  const bool readable = pf.VisitPayments([](Payment&) { return true; });
  Json out;
  out["kind"] = KindJson(pf);
  if (!KnownKind(pf)) return UnknownKind(pf);
  out["header"] = {{"ISOMsgID", pf.ISOMsgID()},
                   {"ISOCreDtTm", pf.ISOCreDtTm()},
                   {"ISOOriginalMsgId", pf.ISOOriginalMsgId()},
                   {"ISOGrpSts", pf.ISOGrpSts()},
                   {"ISOGrpStsDesc", pf.ISOGrpStsDesc()},
                   {"BBSshipmentid", pf.BBSshipmentid()},
                   {"BBSContractid", pf.BBSContractid}};
  out["OrgNumber"] = pf.OrgNumber();
  if (const Collection<std::string>* giros = pf.ListOfPaymentGiros()) {
    Json list = Json::array();
    for (const std::string& g : *giros) list.push_back(g);
    out["ListOfPaymentGiros"] = std::move(list);
  } else {
    out["ListOfPaymentGiros"] = nullptr;
  }
  out["HasMultiplePaymentGiros"] = pf.HasMultiplePaymentGiros();
  out["AvtaleGiro"] = AvtaleGiroJson(pf.AvtaleGiroData());
  PrintWithPayments(std::move(out), pf, readable);
  return ReportFindings(pf, o.strict);
}

}  // namespace

void AddReadCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<ReadOptions>();
  CLI::App* sub = app.add_subcommand("read", "Read a received file and print its payments");
  sub->add_option("file", o->file, "The file; - reads standard input")
      ->required()
      ->type_name("FILE");
  sub->add_flag("--strict", o->strict, "Exit 1 when the reading found anything wrong");
  sub->callback([o, &chosen] { chosen = [o] { return RunRead(*o); }; });
}

}  // namespace sorvalen::cli
