// Amounts of data as the desktop shows them: decimal units (1 kB = 1,000 bytes), one decimal.
#ifndef ORVANE_BROWSE_BYTE_AMOUNT_H
#define ORVANE_BROWSE_BYTE_AMOUNT_H

#include <cstdint>
#include <string>

// "1 byte", "999 bytes", "1.0 kB", "600.0 MB", up to "18.4 EB"; rounded to the nearest tenth,
// and a value that would round to 1000 of a unit is shown in the next one.
std::string ByteAmountText(uint64_t bytes);

#endif
