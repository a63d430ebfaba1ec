// The last operating-system error, as the file layer numbered it.
//
// The file layer records every failure here; posting error code 0 to the
// error state turns it into 300 + this number.
#pragma once

namespace vellico::runtime {

void recordOsError(int error);
int lastOsError();

}  // namespace vellico::runtime
