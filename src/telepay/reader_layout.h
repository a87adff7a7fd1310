// What the Telepay reader, the detection and the split take as one text where the writer sets
// several fields of layout.h. Each is a run of the written table's fields, so its positions are
// those of the table; every other field is read through layout.h itself.
#pragma once

#include <array>

#include "common/fixed_width.h"
#include "telepay/layout.h"

namespace sorvalen::telepay {

inline constexpr std::array kReadJoined{
    // Id, version and return code (1-5): "AH202" opens every record of a receipt.
    Span("receipt_header", FieldOf(kApplicationHeader, "ah_id"),
         FieldOf(kApplicationHeader, "ah_return_code")),
    // Id and version (1-3): "AH2" opens a return of any kind.
    Span("return_header", FieldOf(kApplicationHeader, "ah_id"),
         FieldOf(kApplicationHeader, "ah_version")),
    // BETFOR23's three message lines of 40 (81-200), one text.
    Span("betfor23_message", FieldOf(kBetfor23, "message_1"), FieldOf(kBetfor23, "message_3"))};

// What receipt_header holds: "AH202" opens every record of a receipt, "AH200" (the header as
// the writer sets it: id, version, return code "00") every record of a batch sent.
inline constexpr std::string_view kReceiptHeader = "AH202";
inline constexpr std::string_view kSentHeader = "AH200";

// The sequence number (71-74), at the same place in every record (RecordPrefix); the reader checks
// it before it knows the record's table.
inline constexpr Field kRecordSequence = FieldOf(kBetfor00, "sequence");
static_assert(kRecordSequence.start == FieldOf(kBetfor21, "sequence").start &&
              kRecordSequence.end == FieldOf(kBetfor99, "sequence").end);

}  // namespace sorvalen::telepay
