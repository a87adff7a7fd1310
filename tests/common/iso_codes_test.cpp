/*
 * Pins the texts that three lookups give for ISO 20022 status, cancellation and reason codes. One
 * table of cases runs through a single parameterised test, each row carrying the lookup it calls.
 * A separate test walks the reason code table by index and feeds each code back into its lookup,
 * which ties the listing and the lookup together.
 */
#include "common/iso_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sorvalen {
namespace {

struct CodeCase {
  const char* name;
  // Chosen per row, so that the three lookups share one test body.
  std::string (*lookup)(std::string_view);
  const char* code;
  // Empty when the code is unknown to that lookup.
  const char* text;
};

class IsoCodeText : public ::testing::TestWithParam<CodeCase> {};

TEST_P(IsoCodeText, GivesTheText) {
  const CodeCase& c = GetParam();
  // The lookup returns a std::string, so the characters are compared and not the pointers.
  EXPECT_EQ(c.lookup(c.code), c.text);
}

// Texts must match byte for byte: the double blanks, missing blanks, trailing blanks and
// typographic characters are part of what is expected and must not be tidied. Status and reason
// lookups ignore case and outer blanks, so "  actc " finds ACTC, while the cancellation lookup
// takes the code exactly as given. Where a row has both a name and a definition, CR LF stands
// between them.
const CodeCase kCodeCases[] = {
    {"status_trimmed_and_upper_cased", StatusCodeText, "  actc ",
     "AcceptedTechnicalValidation\r\nAuthentication and syntactical and semantical validation are "
     "successful. Syntax control accepted"},
    {"status_part_lower_case_definition_alone", StatusCodeText, "part",
     "Partially accepted and rejected (detailed information on transaction level)"},
    {"status_rjct_definition_alone", StatusCodeText, "RJCT",
     "The whole message has been rejected."},
    {"status_last_row", StatusCodeText, "UWFW",
     "UnableToApplyWillFollow\r\nUsed when sender wants to respond to an assignment with an "
     "Unable To Apply workflow."},
    {"status_of_the_newer_code_set", StatusCodeText, " rcvd",
     "Received\r\nPayment initiation has been received by the receiving agent."},
    {"status_unknown", StatusCodeText, "ABCD", ""},
    {"status_empty", StatusCodeText, "", ""},
    {"status_reason_code_is_not_a_status", StatusCodeText, "AC01", ""},
    {"cancellation_accr", CancellationStatusText, "ACCR",
     "AcceptedCancellationRequest\r\nCancellation is accepted."},
    {"cancellation_case_sensitive", CancellationStatusText, "accr", ""},
    {"cancellation_not_trimmed", CancellationStatusText, " ACCR", ""},
    {"cancellation_rjcr_no_full_stop", CancellationStatusText, "RJCR",
     "RejectedCancellationRequest\r\nCancellation request is rejected"},
    {"reason_lower_case_with_blank", ReasonCodeText, " ac01",
     "Account number is invalid or missing. "},
    {"reason_am08_absent", ReasonCodeText, "AM08", ""},
    {"reason_empty", ReasonCodeText, "", ""},
    {"reason_joined_sentences", ReasonCodeText, "AC12",
     "Account type missing or invalid.Generic usage if cannot specify between group and payment "
     "information levels "},
    {"reason_double_blank", ReasonCodeText, "BE21",
     "Name missing or invalid.  Generic usage if cannot specifically identify debtor or "
     "creditor. "},
    {"reason_rc12_double_blank", ReasonCodeText, "RC12",
     "Creditor Scheme Id is invalid or  missing "},
    {"reason_typographic_apostrophe", ReasonCodeText, "DS17",
     "Order data and signatures don\u2019t match "},
    {"reason_rr02_apostrophe", ReasonCodeText, "rr02",
     "The debtor\u2019s name and/or address needed for regulatory requirements "
     "is insufficient or missing. "},
    {"reason_en_dash", ReasonCodeText, "TA01",
     "The transmission of the file was not successful \u2013 it had to be aborted (for technical "
     "reasons) "},
    {"reason_tm01", ReasonCodeText, "TM01",
     "Formerly:  CutOffTime Associated message, payment information block, or transaction was "
     "received after agreed processing cut-off time. "},
    {"reason_ds25_joined", ReasonCodeText, "DS25",
     "The order file was deleted by the bank server(for multiple reasons) "},
    {"reason_ts04_no_trailing_blank", ReasonCodeText, "TS04",
     "The order was transferred to pass by accompanying note signed by hand"},
    {"reason_ds0a_digit_letter_code", ReasonCodeText, "ds0a", "Data signature is required. "},
};

INSTANTIATE_TEST_SUITE_P(Cases, IsoCodeText, ::testing::ValuesIn(kCodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ReasonCodeTable, HoldsTheCodesOnceInOrderEachWithOneTrailingBlank) {
  // An ASSERT, since the positions below mean nothing with another count. A code added to the
  // table changes this number and shifts the positions after it.
  ASSERT_EQ(ReasonCodeCount(), 188u);
  EXPECT_EQ(ReasonCodeAt(0), "AC01");
  EXPECT_EQ(ReasonCodeAt(22), "AGNT");
  EXPECT_EQ(ReasonCodeAt(187), "TS04");
  // One past the last index gives an empty code instead of a failure.
  EXPECT_EQ(ReasonCodeAt(188), "");
  // Keeps views and not copies, so the codes must live in storage that outlasts each ReasonCodeAt
  // call.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < ReasonCodeCount(); ++i) {
    const std::string_view code = ReasonCodeAt(i);
    SCOPED_TRACE(std::string(code));
    EXPECT_TRUE(seen.insert(code).second) << "listed twice";
    const std::string text = ReasonCodeText(code);
    // Stops before back(), which is undefined on an empty string.
    ASSERT_FALSE(text.empty());
    // The one text without a trailing blank, as its row in the table above shows.
    if (code == "TS04") continue;
    EXPECT_EQ(text.back(), ' ');
    // Together with the check before it: exactly one blank at the end, not two.
    EXPECT_NE(text[text.size() - 2], ' ');
  }
}

}  // namespace
}  // namespace sorvalen
