// What the BBS reader, the detection and the split take from received "NY" records (80
// characters, 1-based, inclusive) beyond the fields of layout.h.
//
// kReadJoined takes runs of written fields as one text; its positions are those of layout.h.
// The other tables hold positions the writer never writes: the OCR serial number and sign, the
// payer's account of an OCR record 31, AvtaleGiro lines and the reader's wider amount field of
// record 50.
#pragma once

#include <array>

#include "bbs/layout.h"
#include "common/fixed_width.h"

namespace sorvalen::bbs {

// The clearing house's id in record 10: the sender of a file it returns (customer_id), the
// recipient of one sent to it (recipient, as the writer sets it).
inline constexpr std::string_view kClearingHouseId = FieldOf(kRec10, "recipient").constant;

inline constexpr std::array kReadJoined{
    // Format and service code: "NY04" direct remittance, "NY09" OCR giro.
    Span("format_service", FieldOf(kRecordKind, "format"), FieldOf(kRecordKind, "service_code")),
    // The whole kind: "NY219470" AvtaleGiro, "NY000010" transmission start.
    Span("record_code", FieldOf(kRecordKind, "format"), FieldOf(kRecordKind, "record_type")),
    // Record 10: the transmission number (17-23). The sender is kRec10's customer_id,
    // "00008080" for the clearing house.
    Span("shipment_id", FieldOf(kRec10, "transmission_date"), FieldOf(kRec10, "transmission_seq"))};

// OCR giro positions of records 30 and 31 (the direct remittance positions are in layout.h).
inline constexpr std::array kReadOcr{
    Field{"serial_no", 27, 31},    // record 30
    Field{"sign", 32, 32},         // record 30: "-" negates the amount
    Field{"debit_acct", 48, 58}};  // record 31: the payer's account

// Record 50, detail line of a composite payment: the amount is read from a wider field than the
// writer's (41-57), up to position 65.
inline constexpr std::array kReadRec50{Field{"amount_ore", 41, 65}};

// Positions 1-15 of any transaction record (30 to 50, and 32 of an OCR file): its kind and the
// transaction number that ties it to its record 30.
inline constexpr auto kReadTransactionHead = TransactionHead({});

// Record 49 of an AvtaleGiro claim ("NY2121"-"NY2149"): the text of the claim's detail line lies
// one position further right than in a direct remittance (kRec49), after the notification flag,
// the line number (17-19) and the column (20).
inline constexpr std::array kReadClaim49{Field{"message", 21, 60}};

// "NY219470": AvtaleGiro mandate.
inline constexpr std::array kReadAvtaleGiro{Field{"notification", 16, 16}, Field{"number", 34, 40}};

}  // namespace sorvalen::bbs
