// A direct remittance transmission written by cBBS, turned into a file from the clearing house
// (data sender 00008080 in record 10, as Nets sends it back), reads back into the payments written.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bbs/bbs_file.h"
#include "bbs/sample_payments.h"
#include "platform/codec.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen {
namespace {

TEST(BbsReaderRoundTrip, DomesticTransmissionReadsBack) {
  SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 15, 0));
  test::BbsSample sample = test::DomesticSample();
  cBBS writer;
  writer.BBSCustomerid = sample.BBSCustomerid;
  writer.BBSContractid = sample.BBSContractid;
  writer.Companyname = sample.Companyname;
  writer.HeadSequencenr = sample.HeadSequencenr;
  auto table = writer.FormatData(sample.payments, sample.paymenttype);
  SetFixedNow(std::nullopt);
  ASSERT_TRUE(table) << writer.m_error;
  std::string file;
  for (std::size_t r = 1; r <= table->RowCount(); ++r) {
    std::string row = table->GetCell(1, r);
    if (r == 1) row.replace(8, 8, "00008080");  // the clearing house sends it back
    file += Utf8ToCp1252(row) + "\r\n";         // as the file is written
  }

  Paymentfile pf;
  pf.SetfileBD(std::make_shared<BinaryBuffer>(file));
  ASSERT_TRUE(pf.IsBBS());
  EXPECT_TRUE(pf.IsReceipt());
  EXPECT_FALSE(pf.IsOcr());
  EXPECT_EQ(pf.BBSContractid, "123456789");
  Collection<Payment>* got = pf.payments();
  ASSERT_TRUE(got);
  // One transaction per sub-payment, except the composite payment: one with its records 50.
  ASSERT_EQ(got->Count(), 3u);
  const Payment& p1 = got->Item(1);
  EXPECT_EQ(p1.GiroPaidFrom, "12345678903");
  EXPECT_EQ(p1.Giro, "98765432101");
  EXPECT_EQ(p1.Amount.ToString(), "12.35");  // written in øre, halves away from zero
  EXPECT_EQ(p1.paymentdate, DateValue::FromYmd(2024, 3, 15));
  EXPECT_EQ(p1.Name, "Ærlig Øl Å");                        // record 31 holds ten characters
  EXPECT_EQ(p1.Reference, std::string(21, '0') + "REF1");  // right-aligned, zero-filled
  Payment& p2 = got->Item(2);
  EXPECT_EQ(p2.Giro, "11112222333");
  EXPECT_EQ(p2.Amount.ToString(), "60");
  ASSERT_EQ(p2.SubPayments().Count(), 2u);
  EXPECT_EQ(p2.SubPayments().Item(1).KID, "1234567890123");
  EXPECT_EQ(p2.SubPayments().Item(1).Amount.ToString(), "100");
  EXPECT_EQ(p2.SubPayments().Item(2).Amount.ToString(), "-40");  // code 17
  EXPECT_EQ(p2.AmountDetails.ToString(), "60");
  const Payment& p3 = got->Item(3);
  EXPECT_EQ(p3.KID, "000123456789");
  EXPECT_EQ(p3.Amount.ToString(), "250.5");
  ASSERT_TRUE(pf.ListOfPaymentGiros());
  EXPECT_EQ(pf.ListOfPaymentGiros()->Count(), 1u);
  EXPECT_EQ(pf.m_error, "");
}

}  // namespace
}  // namespace sorvalen
