// Positions the BBS reader takes from received "NY" records (80 characters, 1-based, inclusive)
// that the writer's tables (layout.h) do not hold: the OCR serial number and sign, the payer's
// account of an OCR record 31, AvtaleGiro lines, the transmission number of a received file and
// the reader's wider amount field of record 50.
#pragma once

#include <array>

#include "common/fixed_width.h"

namespace sorvalen::bbs {

// Every record: format and service code, transaction type, record type.
inline constexpr std::array kReadRecordKind{
    Field{"format", 1, 4},        // "NY04" direct remittance, "NY09" OCR giro
    Field{"txn_type", 5, 6},      // record 50: 17 marks a credit note
    Field{"record_type", 7, 8},   // 20, 30, 31, 40, 50, 88, 89 ...
    Field{"record_code", 1, 8}};  // "NY219470" AvtaleGiro, "NY000010" transmission start

// Record 10 of a received file: the transmission number (17-23; the sender is kRec10's
// customer_id, "00008080" for the clearing house).
inline constexpr std::array kReadRec10{Field{"shipment_id", 17, 23}};

// OCR giro positions of records 30 and 31 (the direct remittance positions are in layout.h).
inline constexpr std::array kReadOcr{
    Field{"serial_no", 27, 31},    // record 30
    Field{"sign", 32, 32},         // record 30: "-" negates the amount
    Field{"debit_acct", 48, 58}};  // record 31: the payer's account

// Record 50, detail line of a composite payment.
inline constexpr std::array kReadRec50{Field{"kid", 16, 40}, Field{"amount_ore", 41, 65}};

// "NY219470": AvtaleGiro mandate.
inline constexpr std::array kReadAvtaleGiro{Field{"notification", 16, 16}, Field{"number", 34, 40}};

}  // namespace sorvalen::bbs
