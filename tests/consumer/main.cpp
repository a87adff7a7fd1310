// A host program: builds a payment with a sub-payment through the installed headers.
#include <sorvalen/sorvalen.h>

#include <cstdio>

int main() {
  sorvalen::Payment p;
  p.Name = "Kari Nordmann";
  p.AddSubPayment(sorvalen::Currency::FromInt(100));
  sorvalen::Paymentfile file;
  std::printf("consumer: %s %s\n", p.Name.c_str(), p.AmountDetails.ToString().c_str());
  return p.AmountDetails == sorvalen::Currency::FromInt(100) ? 0 : 1;
}
