// `sorvalen check --format F --type T INPUT.json`: payments checked before sending. Each faulty
// payment gives exactly its finding (code, severity, payment, property); clean inputs and every
// example give none; `write --check` refuses with the findings and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "json/parse.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using test::RunSorvalen;

// Builds JSON input files, runs `sorvalen check` or `write --check` on them and reads the
// findings, the exit status and the output folder. WriteInput joins shared settings, a clean
// payment and a patched copy of it, so a finding should point at the second payment, index 1. The
// fault table depends on the base payments giving no finding of their own, which
// CleanPaymentsGiveNoFinding tests separately. kNow fixes today as 15 March 2024; the dates in the
// base payments and in the examples are judged against it.
constexpr const char* kNow = "--now 2024-03-15T09:00:00 ";

// One set of settings serves the three formats, so a case cannot fail for want of a company id,
// address or account that only one of them needs.
const char* const kSettings = R"({
  "Companyname": "Ærlig Test AS",
  "CompanyAddress": {"adresse": "Storgata 1", "postnr": "0150", "poststed": "Oslo",
                     "landkode": "NO"},
  "OrgNumber": "999888777", "GiroFromSetting": "12345678903",
  "BBSCustomerid": "1234567", "BBSContractid": "123456789",
  "Division": "AVD1", "Operator": "OPS", "msgid": "MSG1",
  "ISOInitgPtyID": "999888777", "ISODbtrId": "999888777"})";

// A clean payment of each kind; a case patches the second payment of a two-payment file.
enum class Base { kDomestic, kForeign, kWages, kCancel };

// JSON text of one clean payment of the given kind. A change here reaches each fault case built on
// it, because a new finding in the base would break the count of exactly one.
const char* BaseText(Base base) {
  switch (base) {
    case Base::kDomestic:
      // The three KIDs cover the accepted forms: a MOD10 digit, a MOD11 digit and a MOD11 dash.
      return R"({"Name": "Mottaker Øst AS", "Address": "Storgata 1", "PostalCode": "0150",
        "City": "OSLO", "Giro": "98765432103", "GiroPaidFrom": "12345678903",
        "GiroPaidFromBIC": "DNBANOKK", "Reference": "R1", "paymentdate": "2024-03-20",
        "SubPayments": [{"Amount": "100", "KID": "1234567890128"},
                        {"Amount": "50", "KID": "10006"},
                        {"Amount": "25", "KID": "1009-"}]})";
    case Base::kForeign:
      return R"({"Name": "Müller GmbH", "Address": "Hauptstraße 5", "PostalCode": "10115",
        "City": "BERLIN", "countrycode": "DE", "IBAN": "DE89 3704 0044 0532 0130 00",
        "SWIFTcode": "COBADEFFXXX", "BankLandkode": "DE", "GiroPaidFrom": "12345678903",
        "GiroPaidFromBIC": "DNBANOKK", "Reference": "R1", "paymentdate": "2024-03-20",
        "CurrencyCode": "EUR",
        "SubPayments": [{"Amount": "1100", "CurrencyAmount": "100", "InvoiceNumber": "INV-7",
                         "Artcode": "14", "Reference": "11"}]})";
    case Base::kWages:
      return R"({"Name": "Kari Nordmann", "Address": "Bakken 2", "PostalCode": "7010",
        "City": "TRONDHEIM", "Giro": "12120012345", "GiroPaidFrom": "12345678903",
        "GiroPaidFromBIC": "DNBANOKK", "Reference": "R1", "paymentdate": "2024-03-25",
        "Remitsubtype": "1", "Wageperiod": "Mars",
        "SubPayments": [{"Amount": "25000"}]})";
    case Base::kCancel:
      // The date is kNow's own day, so this also shows that today does not count as past.
      return R"({"OrgMsgId": "MSG0", "OrgBatchID": "R1", "paymenttype": 3,
        "GiroPaidFrom": "12345678903", "paymentdate": "2024-03-15"})";
  }
  // Reached only by a value outside the enum, since the switch covers its four names.
  return "";
}

// The input file: the clean payment (with its own reference), then the patched one.
std::string WriteInput(Base base, const std::string& patch) {
  Json first = cli::ParseJson(BaseText(base));
  // The copies would otherwise share a reference, which is a finding in itself. Cancellations are
  // told apart by OrgBatchID. The duplicate cases patch the second payment back to "R0" to bring
  // the clash about.
  first[base == Base::kCancel ? "OrgBatchID" : "Reference"] = "R0";
  Json second = cli::ParseJson(BaseText(base));
  // A merge patch replaces an array whole and drops a key whose value is null. A patch of
  // SubPayments therefore leaves only its own lines, which is why the findings name
  // SubPayments[0], and "paymentdate": null removes the date.
  second.merge_patch(cli::ParseJson(patch));
  Json input;
  input["settings"] = cli::ParseJson(kSettings);
  input["payments"] = Json::array({first, second});
  // Numbers the files so that one test can hold several inputs without overwriting an earlier one.
  static int n = 0;
  const std::string path = test::TempDir("presend") + "/input" + std::to_string(++n) + ".json";
  test::WriteFileBytes(path, input.dump());
  return path;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct FaultCase {
  const char* name;
  const char* format;
  const char* type;
  Base base;
  const char* patch;  // merged into the second payment (index 1)
  const char* code;
  // Also decides the exit status the test expects: "error" gives 1, "warning" gives 0.
  const char* severity;
  const char* property;  // "" for a finding of the writer's own
};

// A patch must break one rule and keep the others, so amount_zero still carries a right KID. In
// kid_check_digit the last digit is 3, where MOD10 wants 8 and MOD11 wants 5; letters or a single
// digit are a fault of form instead. 2025-03-16 is a year and a day after kNow. The long name has
// 32 characters for a field of 30. A blank town counts as missing. The format matters as well: the
// same kind of fault may be cut in a flat file but refused in the ISO message.
constexpr FaultCase kFaults[] = {
    {"kid_check_digit", "bbs", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "100", "KID": "1234567890123"}]})", "kid-check-digit",
     "error", "SubPayments[0].KID"},
    {"kid_with_letters", "telepay", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "100", "KID": "12A45"}]})", "kid-form", "error",
     "SubPayments[0].KID"},
    {"kid_of_one_digit", "iso20022", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "100", "KID": "0"}]})", "kid-form", "error",
     "SubPayments[0].KID"},
    {"credit_account_check_digit", "telepay", "domestic", Base::kDomestic,
     R"({"Giro": "98765432101"})", "account-invalid", "error", "Giro"},
    {"debit_account_too_short", "bbs", "domestic", Base::kDomestic,
     R"({"GiroPaidFrom": "1234567890"})", "account-invalid", "error", "GiroPaidFrom"},
    {"credit_account_missing", "iso20022", "domestic", Base::kDomestic, R"({"Giro": ""})",
     "missing", "error", "Giro"},
    {"town_missing_in_the_message", "iso20022", "domestic", Base::kDomestic, R"({"City": " "})",
     "missing", "error", "City"},
    {"iban_check_digits", "iso20022", "foreign", Base::kForeign,
     R"({"IBAN": "DE89370400440532013001"})", "iban-invalid", "error", "IBAN"},
    {"iban_length_of_country", "telepay", "foreign", Base::kForeign,
     R"({"IBAN": "NO938601111794"})", "iban-invalid", "error", "IBAN"},
    {"bic_unknown_country", "iso20022", "foreign", Base::kForeign,
     R"({"SWIFTcode": "COBAXXFF"})", "bic-invalid", "error", "SWIFTcode"},
    {"bic_missing", "iso20022", "foreign", Base::kForeign, R"({"SWIFTcode": ""})", "missing",
     "error", "SWIFTcode"},
    {"foreign_without_country", "telepay", "foreign", Base::kForeign, R"({"countrycode": ""})",
     "missing", "error", "countrycode"},
    {"foreign_unknown_country", "iso20022", "foreign", Base::kForeign,
     R"({"countrycode": "XX"})", "country-invalid", "error", "countrycode"},
    {"foreign_without_account", "telepay", "foreign", Base::kForeign, R"({"IBAN": ""})",
     "missing", "error", "IBAN"},
    {"foreign_currency_code", "telepay", "foreign", Base::kForeign,
     R"({"CurrencyCode": "EURO"})", "currency-invalid", "error", "CurrencyCode"},
    {"amount_zero", "bbs", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "0", "KID": "1234567890128"}]})", "amount-zero", "error",
     "SubPayments[0].Amount"},
    {"amount_three_decimals", "telepay", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "100.125", "KID": "1234567890128"}]})", "amount-decimals",
     "error", "SubPayments[0].Amount"},
    {"amount_beyond_field", "telepay", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "99999999999999", "KID": "1234567890128"}]})",
     "amount-too-large", "error", "SubPayments[0].Amount"},
    {"wage_amount_negative", "bbs", "wages", Base::kWages,
     R"({"SubPayments": [{"Amount": "-250"}]})", "amount-negative", "warning",
     "SubPayments[0].Amount"},
    {"wages_without_lines", "telepay", "wages", Base::kWages, R"({"SubPayments": []})",
     "missing", "error", "SubPayments"},
    {"date_before_today", "bbs", "domestic", Base::kDomestic,
     R"({"paymentdate": "2024-03-14"})", "date-past", "error", "paymentdate"},
    {"date_past_the_limit", "iso20022", "domestic", Base::kDomestic,
     R"({"paymentdate": "2025-03-16"})", "date-too-far", "error", "paymentdate"},
    {"date_missing", "telepay", "domestic", Base::kDomestic, R"({"paymentdate": null})",
     "date-missing", "error", "paymentdate"},
    {"name_cut_in_a_flat_file", "bbs", "domestic", Base::kDomestic,
     R"({"Name": "Mottaker med et langt navn på 31"})", "text-cut", "warning", "Name"},
    {"client_reference_cut", "telepay", "domestic", Base::kDomestic,
     R"({"ClientReference": "123456"})", "text-cut", "warning", "ClientReference"},
    {"reference_too_long_for_the_message", "iso20022", "domestic", Base::kDomestic,
     R"({"Reference": "R-2024-0000000000000000000000000001"})", "text-too-long", "error",
     "Reference"},
    {"character_outside_latin1", "telepay", "domestic", Base::kDomestic,
     R"({"City": "TROMSØ €"})", "text-changed", "warning", "City"},
    {"character_outside_the_iso_set", "iso20022", "domestic", Base::kDomestic,
     R"({"City": "Oslo & Bærum"})", "text-changed", "warning", "City"},
    {"message_line_outside_latin1", "bbs", "domestic", Base::kDomestic,
     R"({"SubPayments": [{"Amount": "100", "TextTilGiro": "Faktura → 17"}]})", "text-changed",
     "warning", "SubPayments[0].TextTilGiro"},
    {"end_to_end_id_twice", "iso20022", "domestic", Base::kDomestic, R"({"Reference": "R0"})",
     "duplicate-reference", "error", "Reference"},
    {"end_to_end_id_missing", "iso20022", "wages", Base::kWages, R"({"Reference": ""})",
     "missing", "error", "Reference"},
    {"cancellation_without_original_message", "iso20022", "cancel-payments", Base::kCancel,
     R"({"OrgMsgId": ""})", "missing", "error", "OrgMsgId"},
    {"cancellation_without_original_id", "iso20022", "cancel-payments", Base::kCancel,
     R"({"OrgBatchID": ""})", "missing", "error", "OrgBatchID"},
    {"cancellation_of_one_payment_twice", "iso20022", "cancel-payments", Base::kCancel,
     R"({"OrgBatchID": "R0"})", "duplicate-reference", "error", "OrgBatchID"},
    // No check of its own: the writer's refusal, found by running it on the payment alone.
    {"writer_refuses_the_wage_subtype", "iso20022", "wages", Base::kWages,
     R"({"Remitsubtype": "x"})", "writer-refuses", "error", ""},
};

class PresendFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PresendFault, GivesExactlyItsFinding) {
  const FaultCase& c = GetParam();
  const std::string input = WriteInput(c.base, c.patch);
  const test::CliRun r = RunSorvalen(std::string(kNow) + "check --format " + c.format +
                                     " --type " + c.type + " " + Quoted(input));
  // Findings are the result of a check and go to standard output as JSON; standard error stays
  // empty even when the status is 1.
  ASSERT_EQ(r.err, "");
  const Json out = cli::ParseJson(r.out);
  EXPECT_TRUE(out["kind"].is_null());
  EXPECT_TRUE(out["identity"].is_null());
  // Fatal, because the lines below read the first finding.
  ASSERT_EQ(out["findings"].size(), 1u) << out["findings"].dump(2);
  const Json& f = out["findings"][0];
  EXPECT_EQ(f["code"], c.code) << f.dump();
  EXPECT_EQ(f["severity"], c.severity) << f.dump();
  // Payments are numbered from 0, so 1 is the patched one.
  EXPECT_EQ(f["payment"], 1) << f.dump();
  // A refusal from the writer names no property; then the key must be absent, not merely empty.
  if (*c.property)
    EXPECT_EQ(f["property"], c.property) << f.dump();
  else
    EXPECT_FALSE(f.contains("property")) << f.dump();
  // A warning alone leaves the status at 0.
  const bool error = std::string(c.severity) == "error";
  EXPECT_EQ(r.status, error ? 1 : 0);
  // --strict fails on a warning too.
  const test::CliRun strict = RunSorvalen(std::string(kNow) + "check --strict --format " +
                                          c.format + " --type " + c.type + " " + Quoted(input));
  // Holds for both severities, so warnings are shown to change the status and errors to keep it.
  EXPECT_EQ(strict.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PresendFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The clean payments of each kind give no finding, with totals per paying account.
TEST(PresendCheck, CleanPaymentsGiveNoFinding) {
  // The kinds each format is checked with here. There is no bbs row for foreign payments, which
  // the BBS writer refuses, and cancellations appear under iso20022 only.
  const struct {
    const char* format;
    const char* type;
    Base base;
  } kClean[] = {{"bbs", "domestic", Base::kDomestic},      {"bbs", "wages", Base::kWages},
                {"telepay", "domestic", Base::kDomestic},  {"telepay", "wages", Base::kWages},
                {"telepay", "foreign", Base::kForeign},    {"iso20022", "domestic", Base::kDomestic},
                {"iso20022", "foreign", Base::kForeign},   {"iso20022", "wages", Base::kWages},
                {"iso20022", "cancel-payments", Base::kCancel}};
  for (const auto& c : kClean) {
    // Names the row in a failure message, since the whole table runs inside one test.
    SCOPED_TRACE(std::string(c.format) + " " + c.type);
    // The empty patch leaves the second payment equal to the first but for its reference. With
    // --strict a mere warning would fail the run too.
    const test::CliRun r =
        RunSorvalen(std::string(kNow) + "check --strict --format " + c.format + " --type " +
                    c.type + " " + Quoted(WriteInput(c.base, "{}")));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Json out = cli::ParseJson(r.out);
    EXPECT_EQ(out["findings"], Json::array());
    // Both payments draw on the same account, so they fall into one total.
    ASSERT_EQ(out["totals"].size(), 1u);
    EXPECT_EQ(out["totals"][0]["account"], "12345678903");
    // Counts payments, not lines: the domestic file has six sub-payments and still gives 2.
    EXPECT_EQ(out["totals"][0]["count"], 2);
  }
}

// Every example write input, with the format and type the README writes it with.
TEST(PresendCheck, EveryExampleGivesNoFinding) {
  // Each file is paired with the format and type it is made for. A new example needs a row here to
  // be covered, as the folder is not searched.
  const struct {
    const char* file;
    const char* format;
    const char* type;
  } kExamples[] = {{"domestic.json", "bbs", "domestic"},
                   {"wages.json", "bbs", "wages"},
                   {"telepay-domestic.json", "telepay", "domestic"},
                   {"telepay-wages.json", "telepay", "wages"},
                   {"telepay-foreign.json", "telepay", "foreign"},
                   {"iso-domestic.json", "iso20022", "domestic"},
                   {"iso-wages.json", "iso20022", "wages"},
                   {"iso-foreign.json", "iso20022", "foreign"},
                   {"cancel.json", "iso20022", "cancel-payments"}};
  for (const auto& c : kExamples) {
    SCOPED_TRACE(c.file);
    // The examples bring their own settings, and their payment dates must suit kNow: one before 15
    // March 2024 would be reported as past.
    const test::CliRun r = RunSorvalen(std::string(kNow) + "check --strict --format " + c.format +
                                       " --type " + c.type + " " +
                                       Quoted(test::SourceDir() + "/examples/" + c.file));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(cli::ParseJson(r.out)["findings"], Json::array());
  }
}

// Everything at once: three faults of one payment and one of another, all listed.
TEST(PresendCheck, ListsEveryFaultAtOnce) {
  // All the faults sit in the second payment; the first stays clean. The patch replaces the three
  // lines by one that has both a zero amount and a wrong KID.
  const std::string input = WriteInput(
      Base::kDomestic,
      R"({"Giro": "98765432101", "paymentdate": "2024-01-02",
          "SubPayments": [{"Amount": "0", "KID": "1234567890123"}]})");
  const test::CliRun r =
      RunSorvalen(std::string(kNow) + "check --format bbs --type domestic " + Quoted(input));
  EXPECT_EQ(r.status, 1);
  // Joins code and property in the order reported, so the comparison fixes the order as well as
  // the content: the payment's own properties first, then its line, with Amount before KID.
  std::string codes;
  const Json out = cli::ParseJson(r.out);
  for (const Json& f : out["findings"])
    codes += f["code"].get<std::string>() + "@" + f["property"].get<std::string>() + " ";
  EXPECT_EQ(codes,
            "account-invalid@Giro date-past@paymentdate amount-zero@SubPayments[0].Amount "
            "kid-check-digit@SubPayments[0].KID ");
}

// A refusal of the settings (the debtor's town the message needs) is one finding for the file,
// not one per payment.
TEST(PresendCheck, ARefusalOfTheSettingsIsToldOnce) {
  // WriteInput can patch only a payment, so its clean file is read back and the settings are
  // changed in the parsed document.
  Json input = cli::ParseJson(test::ReadFileBytes(WriteInput(Base::kDomestic, "{}")));
  input["settings"]["CompanyAddress"]["poststed"] = "";
  const std::string path = test::TempDir("presend") + "/no-town.json";
  test::WriteFileBytes(path, input.dump());
  const test::CliRun r =
      RunSorvalen(std::string(kNow) + "check --format iso20022 --type domestic " + Quoted(path));
  EXPECT_EQ(r.status, 1);
  const Json out = cli::ParseJson(r.out);
  // Both payments are written under these settings and would meet the same refusal, yet only one
  // finding may come out.
  ASSERT_EQ(out["findings"].size(), 1u) << r.out;
  EXPECT_EQ(out["findings"][0]["code"], "writer-refuses");
  // Without a payment index the finding belongs to the file as a whole.
  EXPECT_FALSE(out["findings"][0].contains("payment"));
  // TwnNm is the town element of an ISO 20022 address. Only that name is looked for, which leaves
  // the rest of the wording free to change.
  EXPECT_NE(out["findings"][0]["message"].get<std::string>().find("TwnNm"), std::string::npos);
}

TEST(PresendCheck, UsageErrors) {
  // The input is clean, so only the missing or unknown option can cause the failure. Status 2
  // keeps such a mistake apart from status 1, which means that findings were made.
  const std::string input = WriteInput(Base::kDomestic, "{}");
  EXPECT_EQ(RunSorvalen("check --format bbs " + Quoted(input)).status, 2);
  EXPECT_EQ(RunSorvalen("check --type domestic " + Quoted(input)).status, 2);
  EXPECT_EQ(RunSorvalen("check --format nope --type domestic " + Quoted(input)).status, 2);
}

// write --check: an error refuses the write (every finding on standard error, no file); a
// warning is told and the file written; without --check the write is as before.
TEST(PresendCheck, WriteCheckRefusesWithTheFindings) {
  // Holds an error and a warning together, to show that a refusal lists the warning too and not
  // just the finding that caused it.
  const std::string bad = WriteInput(
      Base::kDomestic, R"({"SubPayments": [{"Amount": "100", "KID": "1234567890123"}],
                           "Name": "Mottaker med et langt navn på 31"})");
  const std::string dir = test::TempDir("presend_write");
  // The three runs share this folder, so their order matters: the refused run must find it empty,
  // and the file of the second is removed before the third.
  const std::string args = " --format bbs --type domestic --out " + Quoted(dir) + " ";
  const test::CliRun refused = RunSorvalen(std::string(kNow) + "write --check" + args + Quoted(bad));
  EXPECT_EQ(refused.status, 1);
  // Nothing was written, so no JSON about a written file may be printed.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "sorvalen: error: payment 1, property SubPayments[0].KID: the KID's check digit is "
            "right by neither MOD10 nor MOD11: 1234567890123 [kid-check-digit, error]\n"
            "sorvalen: warning: payment 1, property Name: longer than its field; the file keeps "
            "the first 30 characters [text-cut, warning]\n");
  EXPECT_TRUE(fs::is_empty(dir));

  // The same input without --check is accepted: the BBS writer does not verify the KID's check
  // digit and cuts the name itself.
  const test::CliRun plain = RunSorvalen(std::string(kNow) + "write" + args + Quoted(bad));
  EXPECT_EQ(plain.status, 0) << plain.err;
  // The plain name DIRREM.BBS comes from kSettings, which ask for neither a file prefix nor a
  // client-specific suffix.
  EXPECT_TRUE(fs::exists(dir + "/DIRREM.BBS"));
  // Otherwise the last check would find this file and pass without the third run having written
  // one.
  fs::remove(dir + "/DIRREM.BBS");

  // Only the name is patched, so the KIDs stay right and the warning stands alone.
  const std::string cut = WriteInput(Base::kDomestic, R"({"Name": "Mottaker med et langt navn på 31"})");
  const test::CliRun warned = RunSorvalen(std::string(kNow) + "write --check" + args + Quoted(cut));
  EXPECT_EQ(warned.status, 0) << warned.err;
  // Compares the start of the line only; the full wording is fixed by the refused run above.
  EXPECT_NE(warned.err.find("sorvalen: warning: payment 1, property Name: "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir + "/DIRREM.BBS"));
}

}  // namespace
}  // namespace sorvalen
