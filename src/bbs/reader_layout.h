// Positions the BBS reader takes from received "NY" records (80 characters, 1-based, inclusive).
// These tables list only what the reader reads; several positions (the OCR serial number and
// sign, the payer's account of an OCR record 31, AvtaleGiro lines, the transmission start record
// of a received file) are never written by this library.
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

// Record 10, transmission start of a received file.
inline constexpr std::array kReadRec10{
    Field{"data_sender", 9, 16},  // "00008080": the clearing house
    Field{"shipment_id", 17, 23}};

// Record 20, assignment start.
inline constexpr std::array kReadRec20{Field{"agreement_id", 9, 17},
                                       Field{"assignment_account", 25, 35}};

// Record 30, amount item 1 (direct remittance and OCR).
inline constexpr std::array kReadRec30{
    Field{"due_date", 16, 21},                                  // DDMMYY
    Field{"ocr_serial_no", 27, 31}, Field{"ocr_sign", 32, 32},  // "-" negates an OCR amount
    Field{"credit_acct", 22, 32},                               // direct remittance only
    Field{"amount_ore", 33, 49},    Field{"kid", 50, 74}};

// Record 31, amount item 2.
inline constexpr std::array kReadRec31{
    Field{"name", 16, 25},             // direct remittance
    Field{"reference", 26, 50},        // direct remittance
    Field{"ocr_debit_acct", 48, 58}};  // OCR: the payer's account

// Record 50, specification line of a composite payment.
inline constexpr std::array kReadRec50{Field{"kid", 16, 40}, Field{"amount_ore", 41, 65}};

// "NY219470": AvtaleGiro mandate.
inline constexpr std::array kReadAvtaleGiro{Field{"notification", 16, 16}, Field{"number", 34, 40}};

}  // namespace sorvalen::bbs
