// Everything a host needs.
#pragma once

#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "sorvalen/finding.h"
#include "sorvalen/nets_asic.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"
