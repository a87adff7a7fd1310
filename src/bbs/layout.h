// BBS "NY" records of a direct remittance transmission (service code 04), 80 characters each.
// One table per record, shared by the writer and the reader. Positions are 1-based and
// inclusive. Dates are DDMMYY unless a field says otherwise.
//
// Every record starts with the same four fields (RecordKind): "NY" (format), the service code
// ("00" for the transmission records 10 and 89, "04" for the assignment), the transaction type
// (the record's fixed "00" for 10, 20, 88, 89; the transaction type code for 30 to 50) and the
// record type.
#pragma once

#include <array>
#include <string_view>

#include "common/fixed_width.h"

namespace sorvalen::bbs {

inline constexpr int kRecordLength = 80;

// Positions 1-8 of every record. txn_type holds the record's fixed "00" where one is given
// (records 10, 20, 88, 89); otherwise the writer sets the transaction type code.
constexpr std::array<Field, 4> RecordKind(std::string_view service_code,
                                          std::string_view record_type,
                                          std::string_view fixed_txn_type = {}) {
  const bool fixed = !fixed_txn_type.empty();
  return {Field{"format", 1, 2, Align::Left, ' ', "NY"},
          Field{"service_code", 3, 4, Align::Left, ' ', service_code},
          Field{"txn_type", 5, 6, fixed ? Align::Left : Align::Right, fixed ? ' ' : '0',
                fixed_txn_type},
          Field{"record_type", 7, 8, Align::Left, ' ', record_type}};
}
// The kind of any record, for a reader that does not know it yet.
inline constexpr auto kRecordKind = RecordKind({}, {});

// Positions 1-15 of a transaction record (30 to 50): its kind and the transaction number.
constexpr std::array<Field, 5> TransactionHead(std::string_view record_type) {
  return Concat(RecordKind("04", record_type),
                std::array{Field{"txn_no", 9, 15, Align::Right, '0'}});
}

// Record 10, transmission start. transmission_date + transmission_seq form the transmission
// number (positions 17-23).
inline constexpr auto kRec10 = Concat(
    RecordKind("00", "10", "00"),
    std::array{
        Field{"customer_id", 9, 16, Align::Right, '0'},        // BBSCustomerid, data sender
        Field{"transmission_date", 17, 20, Align::Left, '0'},  // DDMM of today
        Field{"transmission_seq", 21, 23, Align::Right, '0'},  // HeadSequencenr, rightmost 3 digits
        Field{"recipient", 24, 31, Align::Left, '0', "00008080"},
        Field{"filler", 32, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec10, kRecordLength));

// Record 20, assignment start. assignment_date + assignment_seq form the assignment number
// (positions 18-24), equal to the transmission number.
inline constexpr auto kRec20 = Concat(
    RecordKind("04", "20", "00"),
    std::array{
        Field{"contract_id", 9, 17, Align::Right, '0'},      // BBSContractid
        Field{"assignment_date", 18, 21, Align::Left, '0'},  // DDMM of today
        Field{"assignment_seq", 22, 24, Align::Right, '0'},  // HeadSequencenr, as in record 10
        Field{"debit_account", 25, 35, Align::Right, '0'},   // the run's GiroPaidFrom
        Field{"filler", 36, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec20, kRecordLength));

// Record 30, amount item 1.
inline constexpr auto kRec30 =
    Concat(TransactionHead("30"),
           std::array{Field{"due_date", 16, 21, Align::Left, '0'},         // paymentdate, DDMMYY
                      Field{"credit_account", 22, 32, Align::Right, '0'},  // Giro
                      Field{"amount_ore", 33, 49, Align::Right, '0'},      // magnitude in øre
                      Field{"kid", 50, 74, Align::Right, ' '},             // KID
                      Field{"filler", 75, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec30, kRecordLength));

// Record 31, amount item 2. payer_text is "LØNN FRA:" or "INNBET.FRA:" and the Companyname.
inline constexpr auto kRec31 =
    Concat(TransactionHead("31"), std::array{Field{"short_name", 16, 25, Align::Left, ' '},  // Name
                                             Field{"reference", 26, 50, Align::Right, '0'},
                                             Field{"payer_text", 51, 75, Align::Right, ' '},
                                             Field{"filler", 76, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec31, kRecordLength));

// Record 40, name and postal address.
inline constexpr auto kRec40 =
    Concat(TransactionHead("40"), std::array{Field{"name", 16, 45, Align::Left, ' '},
                                             Field{"postal_code", 46, 49, Align::Right, ' '},
                                             Field{"blank", 50, 52, Align::Left, ' '},
                                             Field{"city", 53, 77, Align::Left, ' '},
                                             Field{"filler", 78, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec40, kRecordLength));

// Record 41, street address.
inline constexpr auto kRec41 =
    Concat(TransactionHead("41"), std::array{Field{"address", 16, 45, Align::Left, ' '},
                                             Field{"address2", 46, 75, Align::Left, ' '},
                                             Field{"countrycode", 76, 78, Align::Left, ' '},
                                             Field{"filler", 79, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec41, kRecordLength));

// Record 49, message (at most one per transaction).
inline constexpr auto kRec49 = Concat(
    TransactionHead("49"), std::array{Field{"line_no", 16, 18, Align::Right, '0', "001"},
                                      Field{"column_no", 19, 19, Align::Left, ' ', "1"},
                                      Field{"message", 20, 59, Align::Left, ' '},  // TextTilGiro
                                      Field{"filler", 60, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec49, kRecordLength));

// Record 50, detail line of a composite payment (one per sub-payment). txn_type is
// "17" for a negative sub-payment (credit note), else "16".
inline constexpr auto kRec50 = Concat(
    TransactionHead("50"),
    std::array{
        Field{"reference", 16, 40, Align::Right, ' '},  // KID, else InvoiceNumber, else TextTilGiro
        Field{"amount_ore", 41, 57, Align::Right, '0'},  // magnitude in øre
        Field{"filler", 58, 80, Align::Left, ' '}});
static_assert(CoversExactly(kRec50, kRecordLength));

// Record 88, assignment end. Dates are "000000" when the transmission has no record 30.
inline constexpr auto kRec88 = Concat(
    RecordKind("04", "88", "00"),
    std::array{
        Field{"txn_count", 9, 16, Align::Right, '0'},
        Field{"record_count", 17, 24, Align::Right, '0'},  // records 20 to 88 of the assignment
        Field{"sum_ore", 25, 41, Align::Right, '0'},       // sum of its records 30
        Field{"first_date", 42, 47, Align::Left, '0'},     // earliest due date of the transmission
        Field{"last_date", 48, 53, Align::Left, '0'},      // latest due date of the transmission
        Field{"filler", 54, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec88, kRecordLength));

// Record 89, transmission end.
inline constexpr auto kRec89 = Concat(
    RecordKind("00", "89", "00"),
    std::array{Field{"txn_count", 9, 16, Align::Right, '0'},
               Field{"record_count", 17, 24, Align::Right, '0'},  // all records, 10 and 89 included
               Field{"sum_ore", 25, 41, Align::Right, '0'},       // sum of all records 30
               Field{"first_date", 42, 47, Align::Left, '0'},
               Field{"filler", 48, 80, Align::Left, '0'}});
static_assert(CoversExactly(kRec89, kRecordLength));

}  // namespace sorvalen::bbs
