// A host program: writes a Telepay file and reads a pain.002 status report with the installed
// library. Usage: host OUT_DIR STATUS_REPORT.xml
#include <sorvalen/sorvalen.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sorvalen::Paymentfile out;
  out.SetOrgNumber("987654321");
  sorvalen::Collection<sorvalen::Payment> payments;
  // Bound by reference because the writer is given `payments`, not p; on a copy, the fields set
  // below would be lost.
  sorvalen::Payment& p = payments.Add(sorvalen::Payment());
  p.Name = "Kari Nordmann";
  p.Giro = "98765432109";
  p.GiroPaidFrom = "12345678903";
  p.paymentdate = sorvalen::DateValue::FromYmd(2024, 3, 20);
  // The amount sits on the sub-payment, together with its KID. Parse's result is dereferenced
  // untested, which needs a text that Parse accepts, as this literal is meant to be.
  p.AddSubPayment(*sorvalen::Currency::Parse("1250.50")).KID = "1234567890128";
  std::string written;
  if (!out.WritePaymentfile(sorvalen::Paymentfile::kTelepay, sorvalen::Paymentfile::kDomestic,
                            payments, argv[1], written)) {
    std::cerr << out.m_error << '\n';
    return 1;
  }
  std::cout << "wrote " << written << ", next sequence " << out.TelepayTransSequence << '\n';

  sorvalen::Paymentfile in;
  in.Setfilename(argv[2]);
  // The null test comes before the loop below, which dereferences payments().
  if (!in.IsReceptionReturn() || in.payments() == nullptr) return 1;
  std::cout << in.ISOOriginalMsgId() << ": " << in.ISOGrpSts() << '\n';
  for (const sorvalen::Payment& status : *in.payments())
    std::cout << status.Reference << ' ' << status.ISOstatus << ' ' << status.ISOErrorCode << '\n';
  return 0;
}
