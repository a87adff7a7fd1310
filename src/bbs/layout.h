// BBS "NY" records of a direct remittance transmission (service code 04), 80 characters each.
// One table per record, shared by the writer and the reader. Positions are 1-based and
// inclusive. Dates are DDMMYY unless a field says otherwise.
//
// Every record starts with the same four fields: "NY" (format), the service code ("00" for the
// transmission records 10 and 89, "04" for the assignment), the transaction type (the record's
// fixed "00" for 10, 20, 88, 89; the transaction type code for 30 to 50) and the record type.
#pragma once

#include <array>

#include "common/fixed_width.h"

namespace sorvalen::bbs {

// Record 10, transmission start. transmission_date + transmission_seq form the transmission
// number (positions 17-23).
inline constexpr std::array kRec10{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "00"},
    Field{"txn_type", 5, 6, Align::Left, ' ', "00"},
    Field{"record_type", 7, 8, Align::Left, ' ', "10"},
    Field{"customer_id", 9, 16, Align::Right, '0'},        // BBSCustomerid, data sender
    Field{"transmission_date", 17, 20, Align::Left, '0'},  // DDMM of today
    Field{"transmission_seq", 21, 23, Align::Right, '0'},  // HeadSequencenr, rightmost 3 digits
    Field{"recipient", 24, 31, Align::Left, '0', "00008080"},
    Field{"filler", 32, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec10, 80));

// Record 20, assignment start. assignment_date + assignment_seq form the assignment number
// (positions 18-24), equal to the transmission number.
inline constexpr std::array kRec20{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "04"},
    Field{"txn_type", 5, 6, Align::Left, ' ', "00"},
    Field{"record_type", 7, 8, Align::Left, ' ', "20"},
    Field{"contract_id", 9, 17, Align::Right, '0'},      // BBSContractid
    Field{"assignment_date", 18, 21, Align::Left, '0'},  // DDMM of today
    Field{"assignment_seq", 22, 24, Align::Right, '0'},  // HeadSequencenr, as in record 10
    Field{"debit_account", 25, 35, Align::Right, '0'},   // the run's GiroPaidFrom
    Field{"filler", 36, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec20, 80));

// Record 30, amount item 1.
inline constexpr std::array kRec30{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "04"},
    Field{"txn_type", 5, 6, Align::Right, '0'},
    Field{"record_type", 7, 8, Align::Left, ' ', "30"},
    Field{"txn_no", 9, 15, Align::Right, '0'},
    Field{"due_date", 16, 21, Align::Left, '0'},         // paymentdate, DDMMYY
    Field{"credit_account", 22, 32, Align::Right, '0'},  // Giro
    Field{"amount_ore", 33, 49, Align::Right, '0'},      // magnitude in øre
    Field{"kid", 50, 74, Align::Right, ' '},
    Field{"filler", 75, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec30, 80));

// Record 31, amount item 2.
inline constexpr std::array kRec31{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "04"},
    Field{"txn_type", 5, 6, Align::Right, '0'},
    Field{"record_type", 7, 8, Align::Left, ' ', "31"},
    Field{"txn_no", 9, 15, Align::Right, '0'},
    Field{"short_name", 16, 25, Align::Left, ' '},   // Name
    Field{"reference", 26, 50, Align::Right, '0'},   // Reference
    Field{"payer_text", 51, 75, Align::Right, ' '},  // "LØNN FRA:" / "INNBET.FRA:" + Companyname
    Field{"filler", 76, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec31, 80));

// Record 40, name and postal address.
inline constexpr std::array kRec40{Field{"format", 1, 2, Align::Left, ' ', "NY"},
                                   Field{"service_code", 3, 4, Align::Left, ' ', "04"},
                                   Field{"txn_type", 5, 6, Align::Right, '0'},
                                   Field{"record_type", 7, 8, Align::Left, ' ', "40"},
                                   Field{"txn_no", 9, 15, Align::Right, '0'},
                                   Field{"name", 16, 45, Align::Left, ' '},
                                   Field{"postal_code", 46, 49, Align::Right, ' '},
                                   Field{"blank", 50, 52, Align::Left, ' '},
                                   Field{"city", 53, 77, Align::Left, ' '},
                                   Field{"filler", 78, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec40, 80));

// Record 41, street address.
inline constexpr std::array kRec41{Field{"format", 1, 2, Align::Left, ' ', "NY"},
                                   Field{"service_code", 3, 4, Align::Left, ' ', "04"},
                                   Field{"txn_type", 5, 6, Align::Right, '0'},
                                   Field{"record_type", 7, 8, Align::Left, ' ', "41"},
                                   Field{"txn_no", 9, 15, Align::Right, '0'},
                                   Field{"address", 16, 45, Align::Left, ' '},
                                   Field{"address2", 46, 75, Align::Left, ' '},
                                   Field{"countrycode", 76, 78, Align::Left, ' '},
                                   Field{"filler", 79, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec41, 80));

// Record 49, message (at most one per transaction).
inline constexpr std::array kRec49{Field{"format", 1, 2, Align::Left, ' ', "NY"},
                                   Field{"service_code", 3, 4, Align::Left, ' ', "04"},
                                   Field{"txn_type", 5, 6, Align::Right, '0'},
                                   Field{"record_type", 7, 8, Align::Left, ' ', "49"},
                                   Field{"txn_no", 9, 15, Align::Right, '0'},
                                   Field{"line_no", 16, 18, Align::Right, '0', "001"},
                                   Field{"column_no", 19, 19, Align::Left, ' ', "1"},
                                   Field{"message", 20, 59, Align::Left, ' '},  // TextTilGiro
                                   Field{"filler", 60, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec49, 80));

// Record 50, detail line of a composite payment (one per sub-payment). txn_type is
// "17" for a negative sub-payment (credit note), else "16".
inline constexpr std::array kRec50{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "04"},
    Field{"txn_type", 5, 6, Align::Right, '0'},
    Field{"record_type", 7, 8, Align::Left, ' ', "50"},
    Field{"txn_no", 9, 15, Align::Right, '0'},
    Field{"reference", 16, 40, Align::Right, ' '},   // KID, else InvoiceNumber, else TextTilGiro
    Field{"amount_ore", 41, 57, Align::Right, '0'},  // magnitude in øre
    Field{"filler", 58, 80, Align::Left, ' '}};
static_assert(CoversExactly(kRec50, 80));

// Record 88, assignment end. Dates are "000000" when the transmission has no record 30.
inline constexpr std::array kRec88{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "04"},
    Field{"txn_type", 5, 6, Align::Left, ' ', "00"},
    Field{"record_type", 7, 8, Align::Left, ' ', "88"},
    Field{"txn_count", 9, 16, Align::Right, '0'},
    Field{"record_count", 17, 24, Align::Right, '0'},  // records 20 to 88 of the assignment
    Field{"sum_ore", 25, 41, Align::Right, '0'},       // sum of its records 30
    Field{"first_date", 42, 47, Align::Left, '0'},     // earliest due date of the transmission
    Field{"last_date", 48, 53, Align::Left, '0'},      // latest due date of the transmission
    Field{"filler", 54, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec88, 80));

// Record 89, transmission end.
inline constexpr std::array kRec89{
    Field{"format", 1, 2, Align::Left, ' ', "NY"},
    Field{"service_code", 3, 4, Align::Left, ' ', "00"},
    Field{"txn_type", 5, 6, Align::Left, ' ', "00"},
    Field{"record_type", 7, 8, Align::Left, ' ', "89"},
    Field{"txn_count", 9, 16, Align::Right, '0'},
    Field{"record_count", 17, 24, Align::Right, '0'},  // all records, 10 and 89 included
    Field{"sum_ore", 25, 41, Align::Right, '0'},       // sum of all records 30
    Field{"first_date", 42, 47, Align::Left, '0'},
    Field{"filler", 48, 80, Align::Left, '0'}};
static_assert(CoversExactly(kRec89, 80));

}  // namespace sorvalen::bbs
