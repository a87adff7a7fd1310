// Telepay BETFOR records: one field table per record, shared by the batch writer and the return
// reader. A record is 320 characters: the application header (1-40) and the BETFOR body
// (41-320); it travels as four lines of 80. Positions are 1-based and inclusive.
//
// Fields the bank fills in a return (execution date, amounts debited, rate, charges,
// cancellation cause) are declared with the value the writer sends (zeros or blanks), so the
// reader takes them from the same positions.
#pragma once

#include <array>
#include <string_view>

#include "common/fixed_width.h"

namespace sorvalen::telepay {

// Builds the position tables at compile time from shared parts. RecordHead gives 41-59,
// RecordPrefix extends it to 80, TransferBody adds a record's own fields from 81, and Concat puts
// the application header in front. The writer and the reader both look fields up by name with
// FieldOf, so moving a field changes what is written and what is read together. Alignment, fill
// and constant text stand in the table, and a builder sets only the values that vary. The
// static_asserts at the end stop the build when a table does not cover its 320 positions or
// repeats a name.
inline constexpr int kRecordLength = 320;
// Characters, not bytes. The writer cuts records at this length, and the reader pads or cuts each
// line to it before joining the four.
inline constexpr int kLineLength = 80;
// 320 / 80 = 4. The division drops a remainder, so the record length must stay a multiple of the
// line length or the tail of a record would not be written. The "04" in ah_line_count is plain
// text and does not follow this value.
inline constexpr int kLinesPerRecord = kRecordLength / kLineLength;

// Positions 1-40 of every record.
inline constexpr std::array kApplicationHeader{
    Field{"ah_id", 1, 2, Align::Left, ' ', "AH"},
    Field{"ah_version", 3, 3, Align::Left, ' ', "2"},
    Field{"ah_return_code", 4, 5, Align::Left, ' ', "00"},  // "02" in returns
    Field{"ah_routine", 6, 9, Align::Left, ' '},            // "TBIU" foreign, "TBII" otherwise
    Field{"ah_date", 10, 13, Align::Left, ' '},             // MMDD
    Field{"ah_sequence", 14, 19, Align::Right, '0'},        // HeadSequencenr, last six digits
    Field{"ah_blank_20", 20, 27, Align::Left, ' '},
    Field{"ah_blank_28", 28, 38, Align::Left, ' '},
    Field{"ah_line_count", 39, 40, Align::Left, ' ', "04"}};
// The bodies start at 41, so a header that ended anywhere else would leave a gap or an overlap in
// each record.
static_assert(CoversExactly(kApplicationHeader, 40));

// Positions 41-59 of every record: the record name ("BETFOR21": "BETFOR" and the record type) and
// the organisation number. A reader takes these before it knows which record it holds.
constexpr std::array<Field, 3> RecordHead(std::string_view record_name) {
  // Splits the name after six characters: "BETFOR04" gives the constants "BETFOR" and "04". The
  // fields keep views into the name, so it must outlive the table, as a string literal does. A
  // name shorter than six characters would fail to compile in a constexpr table.
  return {Field{"record_id", 41, 46, Align::Left, ' ', record_name.substr(0, 6)},
          Field{"record_type", 47, 48, Align::Left, ' ', record_name.substr(6)},
          Field{"org_number", 49, 59, Align::Right, '0'}};
}
// With no digits after "BETFOR" the record type gets an empty constant. The reader compares
// record_id with its constant to recognise a record, then reads record_type to learn which one it
// has.
inline constexpr auto kRecordHead = RecordHead("BETFOR");

// Positions 41-80 of every record. Positions 60-70 differ by record: the division (BETFOR00,
// left, blank), blanks (BETFOR99), or the debtor account (transfer records, right, "0").
constexpr std::array<Field, 6> RecordPrefix(std::string_view record_name, std::string_view field_60,
                                            Align align_60, char fill_60) {
  // The three head fields and the three here make the six of the return type. The name for 60-70
  // is a parameter, so a lookup must use the name that belongs to the record: "division" exists in
  // BETFOR00 but not in a transfer record.
  return Concat(RecordHead(record_name),
                std::array{Field{field_60, 60, 70, align_60, fill_60},
                           // TelepayTransSequence, last four digits
                           Field{"sequence", 71, 74, Align::Right, '0'},
                           Field{"prefix_blank_75", 75, 80, Align::Left, ' '}});
}

// The body of a transfer record (BETFOR01-04, 21-23): the prefix with the debtor account, then the
// record's own fields from position 81.
template <std::size_t N>
constexpr std::array<Field, 6 + N> TransferBody(std::string_view record_name,
                                                const std::array<Field, N>& fields) {
  // The account is right-aligned and filled with zeros, so a 10-digit "1234567890" goes out as
  // "01234567890". The first entry of fields has to start at 81, directly after the prefix.
  return Concat(RecordPrefix(record_name, "debit_account", Align::Right, '0'), fields);
}

// These names do two jobs: RecordHead cuts them into the constants at 41-48, and messages use them
// to say which record failed. They must keep the form of six letters and two digits.
inline constexpr std::string_view kBetfor00Name = "BETFOR00";
// Opens a foreign payment. The reader starts a new payment here, and the records 02 to 04 after it
// are read into that payment.
inline constexpr std::string_view kBetfor01Name = "BETFOR01";
// The bank details are read back only from a batch sent; for a return the reader takes nothing
// from this record.
inline constexpr std::string_view kBetfor02Name = "BETFOR02";
// The iban field ends up in a different member by direction: Giro for a return, IBAN for a batch
// sent.
inline constexpr std::string_view kBetfor03Name = "BETFOR03";
// Becomes one sub-payment of the transfer opened by the BETFOR01 before it.
inline constexpr std::string_view kBetfor04Name = "BETFOR04";
// Opens either a domestic transfer or a wage run, and transaction_kind tells which. In a batch
// sent, the reader keeps an "L" record as the header for the wage lines that follow.
inline constexpr std::string_view kBetfor21Name = "BETFOR21";
// Read as a sub-payment in a return, but as a payment of its own in a batch sent, where it starts
// from a copy of the wage header.
inline constexpr std::string_view kBetfor22Name = "BETFOR22";
// Adds a sub-payment to the current transfer; a "K" in the sign field makes its amount negative on
// reading.
inline constexpr std::string_view kBetfor23Name = "BETFOR23";
// Closes the batch. On reading, it also releases the last transfer, which is held back until a
// following record shows it complete.
inline constexpr std::string_view kBetfor99Name = "BETFOR99";

// BETFOR00, batch header.
inline constexpr auto kBetfor00Body =
    Concat(RecordPrefix(kBetfor00Name, "division", Align::Left, ' '),
           std::array{Field{"date", 81, 84, Align::Left, ' '},  // MMDD
                      Field{"blank_85", 85, 94, Align::Left, ' '},
                      Field{"version", 95, 104, Align::Left, ' ', "VERSJON002"},
                      Field{"blank_105", 105, 114, Align::Left, ' '},
                      Field{"operator", 115, 125, Align::Left, ' '},
                      Field{"blank_126", 126, 126, Align::Left, ' '},
                      Field{"zeros_127", 127, 132, Align::Right, '0'},
                      Field{"zeros_133", 133, 152, Align::Right, '0'},
                      Field{"blank_153", 153, 153, Align::Left, ' '},
                      Field{"blank_154", 154, 296, Align::Left, ' '},
                      Field{"blank_297", 297, 311, Align::Left, ' '},
                      Field{"blank_312", 312, 320, Align::Left, ' '}});

// BETFOR01, foreign transfer.
inline constexpr auto kBetfor01Body = TransferBody(
    kBetfor01Name,
    std::array{Field{"payment_date", 81, 86, Align::Left, ' '},  // YYMMDD
               Field{"reference", 87, 116, Align::Left, ' '},    // bank's reference in returns
               Field{"currency_pay", 117, 119, Align::Left, ' '},
               Field{"currency_code", 120, 122, Align::Left, ' '},
               Field{"charges_abroad", 123, 125, Align::Left, ' ', "BEN"},
               Field{"charges_domestic", 126, 128, Align::Left, ' ', "OUR"},
               Field{"blank_129", 129, 158, Align::Left, ' '},
               Field{"blank_159", 159, 159, Align::Left, ' '},
               Field{"zeros_160", 160, 167, Align::Right, '0'},
               Field{"blank_168", 168, 173, Align::Left, ' '},
               Field{"zeros_174", 174, 181, Align::Right, '0'},
               Field{"blank_182", 182, 182, Align::Left, ' '},
               Field{"zeros_183", 183, 188, Align::Right, '0'},
               Field{"blank_189", 189, 190, Align::Left, ' '},
               Field{"currency_rate", 191, 202, Align::Right, '0'},  // 8 decimals in returns
               Field{"blank_203", 203, 214, Align::Left, ' '},
               Field{"amount_debited", 215, 230, Align::Right, '0'},  // hundredths in returns
               Field{"currency_amount", 231, 246, Align::Right, '0'},
               Field{"blank_247", 247, 251, Align::Left, ' '},
               Field{"zeros_252", 252, 257, Align::Right, '0'},
               Field{"blank_258", 258, 263, Align::Left, ' '},
               Field{"blank_264", 264, 264, Align::Left, ' '},
               Field{"blank_265", 265, 265, Align::Left, ' '},
               Field{"zeros_266", 266, 271, Align::Right, '0'},
               Field{"provision", 272, 280, Align::Right, '0'},  // hundredths in returns
               Field{"zeros_281", 281, 292, Align::Right, '0'},
               Field{"blank_293", 293, 293, Align::Left, ' '},
               Field{"zeros_294", 294, 309, Align::Right, '0'},
               Field{"provision_code", 310, 310, Align::Left, ' '},
               Field{"blank_311", 311, 320, Align::Left, ' '}});

// BETFOR02, beneficiary's bank.
inline constexpr auto kBetfor02Body =
    TransferBody(kBetfor02Name, std::array{Field{"swift", 81, 91, Align::Left, ' '},
                                           Field{"bank_name", 92, 126, Align::Left, ' '},
                                           Field{"bank_address_1", 127, 161, Align::Left, ' '},
                                           Field{"bank_address_2", 162, 196, Align::Left, ' '},
                                           Field{"bank_address_3", 197, 231, Align::Left, ' '},
                                           Field{"swift_reimbursement", 232, 242, Align::Left, ' '},
                                           Field{"bank_country", 243, 244, Align::Left, ' '},
                                           Field{"bank_code", 245, 259, Align::Left, ' '},
                                           Field{"blank_260", 260, 294, Align::Left, ' '},
                                           Field{"blank_295", 295, 320, Align::Left, ' '}});

// BETFOR03, beneficiary.
inline constexpr auto kBetfor03Body =
    TransferBody(kBetfor03Name, std::array{Field{"iban", 81, 115, Align::Left, ' '},
                                           Field{"name", 116, 150, Align::Left, ' '},
                                           Field{"address_1", 151, 185, Align::Left, ' '},
                                           Field{"address_2", 186, 220, Align::Left, ' '},
                                           Field{"address_3", 221, 255, Align::Left, ' '},
                                           Field{"country_code", 256, 257, Align::Left, ' '},
                                           Field{"blank_258", 258, 258, Align::Left, ' '},
                                           Field{"blank_259", 259, 260, Align::Left, ' '},
                                           Field{"blank_261", 261, 278, Align::Left, ' '},
                                           Field{"blank_279", 279, 298, Align::Left, ' '},
                                           Field{"blank_299", 299, 320, Align::Left, ' '}});

// BETFOR04, invoice of a foreign transfer.
inline constexpr auto kBetfor04Body = TransferBody(
    kBetfor04Name, std::array{Field{"beneficiary_text", 81, 115, Align::Left, ' '},
                              Field{"reference", 116, 150, Align::Right, '0'},
                              Field{"amount", 151, 165, Align::Right, '0'},  // hundredths, unsigned
                              Field{"sign", 166, 166, Align::Left, ' '},     // "D" or "K"
                              Field{"artcode", 167, 172, Align::Left, ' '},
                              Field{"message", 173, 232, Align::Left, ' '},
                              Field{"blank_233", 233, 233, Align::Left, ' '},
                              Field{"cancellation_cause", 234, 234, Align::Left, ' '},
                              Field{"blank_235", 235, 240, Align::Left, ' '},
                              Field{"blank_241", 241, 241, Align::Left, ' '},
                              Field{"blank_242", 242, 247, Align::Left, ' '},
                              Field{"blank_248", 248, 292, Align::Left, ' '},
                              Field{"kid_flag", 293, 293, Align::Left, ' '},
                              Field{"zeros_294", 294, 296, Align::Right, '0'},
                              Field{"blank_297", 297, 320, Align::Left, ' '}});

// BETFOR21, domestic transfer or wage header.
inline constexpr auto kBetfor21Body = TransferBody(
    kBetfor21Name,
    std::array{Field{"payment_date", 81, 86, Align::Left, ' '},  // YYMMDD
               Field{"wage_text", 87, 116, Align::Left, ' '},
               Field{"blank_117", 117, 117, Align::Left, ' '},
               Field{"credit_account", 118, 128, Align::Left, ' '},
               Field{"name", 129, 158, Align::Left, ' '},
               Field{"address_1", 159, 188, Align::Left, ' '},
               Field{"address_2", 189, 218, Align::Left, ' '},
               Field{"postal_code", 219, 222, Align::Right, '0'},
               Field{"city", 223, 248, Align::Left, ' '},
               Field{"zeros_249", 249, 263, Align::Right, '0'},
               Field{"text_code", 264, 266, Align::Left, ' '},
               Field{"transaction_kind", 267, 267, Align::Left, ' '},  // "F" transfer, "L" wages
               Field{"blank_268", 268, 268, Align::Left, ' '},
               Field{"amount", 269, 283, Align::Right, '0'},  // hundredths, unsigned
               Field{"client_reference", 284, 288, Align::Right, '0'},
               Field{"execution_date", 289, 294, Align::Right, '0'},  // YYMMDD in returns
               Field{"zeros_295", 295, 300, Align::Right, '0'},
               Field{"cancellation_cause", 301, 301, Align::Left, ' '},
               Field{"blank_302", 302, 310, Align::Left, ' '},
               Field{"zeros_311", 311, 320, Align::Right, '0'}});

// BETFOR22, mass-payment line of a wage run.
inline constexpr auto kBetfor22Body = TransferBody(
    kBetfor22Name, std::array{Field{"credit_account", 81, 91, Align::Right, '0'},
                              Field{"name", 92, 121, Align::Left, ' '},
                              Field{"amount", 122, 136, Align::Right, '0'},  // hundredths, unsigned
                              Field{"blank_137", 137, 137, Align::Left, ' '},
                              Field{"reference", 138, 172, Align::Right, '0'},
                              Field{"blank_173", 173, 282, Align::Left, ' '},
                              Field{"blank_283", 283, 292, Align::Left, ' '},
                              Field{"zeros_293", 293, 296, Align::Right, '0'},
                              Field{"cancellation_cause", 297, 297, Align::Left, ' '},
                              Field{"blank_298", 298, 320, Align::Left, ' '}});

// BETFOR23, invoice or KID line.
inline constexpr auto kBetfor23Body = TransferBody(
    kBetfor23Name, std::array{Field{"message_1", 81, 120, Align::Left, ' '},
                              Field{"message_2", 121, 160, Align::Left, ' '},
                              Field{"message_3", 161, 200, Align::Left, ' '},
                              Field{"kid", 201, 227, Align::Left, ' '},
                              Field{"reference", 228, 257, Align::Right, '0'},
                              Field{"amount", 258, 272, Align::Right, '0'},  // hundredths, unsigned
                              Field{"sign", 273, 273, Align::Left, ' '},     // "D" or "K"
                              Field{"invoice_number", 274, 293, Align::Left, ' '},
                              Field{"zeros_294", 294, 296, Align::Right, '0'},
                              Field{"cancellation_cause", 297, 297, Align::Left, ' '},
                              Field{"customer_no", 298, 312, Align::Left, ' '},
                              Field{"invoice_date", 313, 320, Align::Left, ' '}});  // YYYYMMDD

// BETFOR99, batch trailer.
inline constexpr auto kBetfor99Body =
    Concat(RecordPrefix(kBetfor99Name, "blank_60", Align::Left, ' '),
           std::array{Field{"date", 81, 84, Align::Left, ' '},  // MMDD
                      Field{"payment_count", 85, 88, Align::Right, '0'},
                      Field{"amount_total", 89, 103, Align::Right, '0'},  // never written
                      Field{"record_count", 104, 108, Align::Right, '0'},
                      Field{"blank_109", 109, 271, Align::Left, ' '},
                      Field{"blank_272", 272, 275, Align::Left, ' '},
                      Field{"blank_276", 276, 276, Align::Left, ' '},
                      Field{"blank_277", 277, 277, Align::Left, ' '},
                      Field{"blank_278", 278, 278, Align::Left, ' '},
                      Field{"blank_279", 279, 296, Align::Left, ' '},
                      Field{"program_version", 297, 312, Align::Left, ' ', "VERSJON3VELDORAN"},
                      Field{"blank_313", 313, 320, Align::Left, ' '}});

// Whole records, 1-320.
inline constexpr auto kBetfor00 = Concat(kApplicationHeader, kBetfor00Body);
// The writer sets only the dates, currencies and prefix; charges "BEN" and "OUR" go out from the
// table for each foreign transfer. The rate has 8 implied decimals, so "000850000000" reads as
// 8.5. The reader drops a return record whose amount_debited or currency_amount is not a number.
inline constexpr auto kBetfor01 = Concat(kApplicationHeader, kBetfor01Body);
// The bank name and the three address lines hold 35 characters each.
inline constexpr auto kBetfor02 = Concat(kApplicationHeader, kBetfor02Body);
// Which address field holds the postal code depends on whether the payment has a second address
// line, so address_2 cannot be read without looking at address_3 first.
inline constexpr auto kBetfor03 = Concat(kApplicationHeader, kBetfor03Body);
// The reference is filled with zeros on the left: "123" goes out as 32 zeros and "123". They are
// removed again when a batch sent is read, but kept when a return is.
inline constexpr auto kBetfor04 = Concat(kApplicationHeader, kBetfor04Body);
// Holds two dates. The writer's payment_date is read from a batch sent, while a return gives
// execution_date, which stays "000000" until the bank has carried out the transfer.
inline constexpr auto kBetfor21 = Concat(kApplicationHeader, kBetfor21Body);
// credit_account is right-aligned with zeros here, but left-aligned with blanks in BETFOR21, so
// the same account can look different in the two records.
inline constexpr auto kBetfor22 = Concat(kApplicationHeader, kBetfor22Body);
// The message fields adjoin and give 120 characters together; the reader takes them as one text.
// From a batch sent, an invoice_date of "20250307" is given back as "07.03.2025".
inline constexpr auto kBetfor23 = Concat(kApplicationHeader, kBetfor23Body);
// The payment count has four digits and the record count five. A total of zeros or blanks means
// that no sum is given, and the reader then skips the comparison.
inline constexpr auto kBetfor99 = Concat(kApplicationHeader, kBetfor99Body);

// Field names are unique within a record, so FieldOf names exactly one field.
template <std::size_t N>
consteval bool NamesAreUnique(const std::array<Field, N>& fields) {
  // Compares each pair once. consteval keeps the work in the compiler, so the running program does
  // not pay for it.
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (fields[i].name == fields[j].name) return false;
  return true;
}

// Checked on the joined table, so a body that does not meet the header at 41 is caught as well.
// FillPrefix also writes BETFOR99 through this table's positions.
static_assert(CoversExactly(kBetfor00, kRecordLength) && NamesAreUnique(kBetfor00));
// Names need to be unique only within one record. "reference" is at 87-116 here but at 116-150 in
// BETFOR04, so a lookup must use the table of the record in hand.
static_assert(CoversExactly(kBetfor01, kRecordLength) && NamesAreUnique(kBetfor01));
static_assert(CoversExactly(kBetfor02, kRecordLength) && NamesAreUnique(kBetfor02));
static_assert(CoversExactly(kBetfor03, kRecordLength) && NamesAreUnique(kBetfor03));
static_assert(CoversExactly(kBetfor04, kRecordLength) && NamesAreUnique(kBetfor04));
// StartTransfer fills the other transfer records through this table too, so org_number,
// debit_account and sequence must stay where TransferBody puts them.
static_assert(CoversExactly(kBetfor21, kRecordLength) && NamesAreUnique(kBetfor21));
static_assert(CoversExactly(kBetfor22, kRecordLength) && NamesAreUnique(kBetfor22));
static_assert(CoversExactly(kBetfor23, kRecordLength) && NamesAreUnique(kBetfor23));
// A new record type needs its own line here, or a gap or a repeated name in its table would go
// unnoticed by the build.
static_assert(CoversExactly(kBetfor99, kRecordLength) && NamesAreUnique(kBetfor99));

}  // namespace sorvalen::telepay
