// The table store's driver entry, registered as "VSTORE".
//
// One call: code 0x4A answers 0 at once; otherwise the declaration's state
// is built on first use, the operation's rules are checked, its handler
// runs, the file is committed after it, the rule row's flags and
// after-effects are applied and the error, if any, is posted.
#pragma once

#include <cstdint>

#include "store/driver_call.h"
#include "store/driver_registration.h"
#include "store/table_declaration.h"

namespace vellico::store {

inline constexpr char kStoreDriverName[] = "VSTORE";

// Sizes the registration block gives for the store's descriptors.
inline constexpr std::uint32_t kRegisteredFieldInfoSize = 37;
inline constexpr std::uint32_t kRegisteredKeyInfoSize = 37;
inline constexpr std::uint32_t kRegisteredLargeFieldInfoSize = 40;
inline constexpr std::uint32_t kRegisteredTableStateSize = 126;

// REQUIRES: `table` is a declaration served by this store.
std::int32_t storeEntry(int code, TableDeclaration* table, DriverCall& call);

// The block the "REGISTER" query answers with.
const DriverRegistration& storeRegistration();

}  // namespace vellico::store
