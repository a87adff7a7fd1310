// Positions the Telepay reader takes from a returned 320-character record (1-based, inclusive;
// the application header is 1-40, the BETFOR data 41-320). Only what the reader reads is listed:
// the bank fills several of these fields (execution date, amounts debited, rate, charges,
// cancellation cause) that the writer leaves blank.
#pragma once

#include <array>

#include "common/fixed_width.h"

namespace sorvalen::telepay {

inline constexpr int kLineWidth = 80;
inline constexpr int kRecordWidth = 320;

// Every record.
inline constexpr std::array kReadCommon{Field{"header_start", 1, 5},     // "AH202" in a return
                                        Field{"betfor", 41, 46},         // "BETFOR"
                                        Field{"record_type", 47, 48},    // "00", "01", "21" ...
                                        Field{"enterprise_no", 49, 59},  // organisation number
                                        Field{"debit_account", 60, 70}};

// BETFOR01, foreign transfer.
inline constexpr std::array kReadBetfor01{
    Field{"payment_date", 81, 86},  // YYMMDD
    Field{"own_reference", 87, 116},
    Field{"currency_code", 120, 122},
    Field{"exchange_rate", 191, 202},       // 8 decimals
    Field{"amount_debited", 215, 230},      // hundredths
    Field{"amount_transferred", 231, 246},  // hundredths, in the currency
    Field{"charges", 272, 280},             // hundredths
    Field{"charges_code", 310, 310}};

// BETFOR03, foreign beneficiary.
inline constexpr std::array kReadBetfor03{
    Field{"account", 81, 115},   Field{"name", 116, 150},     Field{"address1", 151, 185},
    Field{"address2", 186, 220}, Field{"address3", 221, 255}, Field{"country_code", 256, 257}};

// BETFOR04, foreign invoice.
inline constexpr std::array kReadBetfor04{
    Field{"reference", 116, 150}, Field{"amount", 151, 165},  // hundredths, in the currency
    Field{"debit_credit", 166, 166},                          // "K": credit note
    Field{"message", 173, 232}, Field{"cancellation_cause", 234, 234}};

// BETFOR21, domestic transfer.
inline constexpr std::array kReadBetfor21{
    Field{"account", 118, 128},
    Field{"name", 129, 158},
    Field{"address1", 159, 188},
    Field{"address2", 189, 218},
    Field{"postal_code", 219, 222},
    Field{"city", 223, 248},
    Field{"amount", 269, 283},        // hundredths, filled in by the bank
    Field{"payment_date", 289, 294},  // YYMMDD, filled in by the bank
    Field{"cancellation_cause", 301, 301}};

// BETFOR22, mass payment line of a wage run.
inline constexpr std::array kReadBetfor22{
    Field{"account", 81, 91}, Field{"name", 92, 121}, Field{"amount", 122, 136},  // hundredths
    Field{"reference", 138, 172}, Field{"cancellation_cause", 297, 297}};

// BETFOR23, invoice or KID line.
inline constexpr std::array kReadBetfor23{Field{"message", 81, 200},  // three text lines of 40
                                          Field{"kid", 201, 227},
                                          Field{"own_reference", 228, 257},
                                          Field{"amount", 258, 272},        // hundredths
                                          Field{"debit_credit", 273, 273},  // "K": credit note
                                          Field{"invoice_number", 274, 293},
                                          Field{"cancellation_cause", 297, 297}};

}  // namespace sorvalen::telepay
