/*
 * Answers two operations that storeEntry runs whether or not the table is open, and that reply
 * through the call's text result. Both return 0 in every case, so an unknown option or a lookup
 * that finds nothing shows only in the text. Send tests its options in a fixed order, and the
 * first match decides.
 */
#include "store/entry/name_and_send.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file/transaction.h"
#include "store/store_entry.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

constexpr std::string_view kRegister = "REGISTER";
constexpr std::string_view kControlFileOption = "TCF=";
constexpr std::string_view kTableNameOption = "PNM=";
constexpr std::string_view kNotRecognised = "SEND arg not recognised";

}  // namespace

std::int32_t nameOperation(TableState& state, DriverCall& call, std::int32_t&) {
  if (state.has(StateFlag::kIsOpen)) {
    call.textResult = state.fileName;
    return 0;
  }
  // Closed: the name exactly as declared, not the copy the state keeps.
  if (!readDeclText(state.declaration->name, call.textResult)) call.textResult.clear();
  return 0;
}

std::int32_t sendOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  const std::string_view option = textArgument(call, 0);
  if (option == kRegister) {
    const auto address = reinterpret_cast<std::uintptr_t>(&storeRegistration());
    call.textResult = std::to_string(address);
    // The 32-bit result cannot hold an address: it only says the query was
    // answered; the text carries the address.
    result = 1;
    // A closed table needs no state after this query, so the entry is told to discard it; an open
    // one must keep the state that holds its file.
    if (!state.has(StateFlag::kIsOpen)) state.afterEffects |= AfterEffect::kDiscard;
    return 0;
  }
  // The option may stand anywhere in the argument, and all that follows it is the name:
  // "TCF=a.dat" gives "a.dat".
  if (auto at = option.find(kControlFileOption); at != std::string_view::npos) {
    Transaction::process().setControlFileName(
        std::string(option.substr(at + kControlFileOption.size())));
    call.textResult.clear();
    return 0;
  }
  if (auto at = option.find(kTableNameOption); at != std::string_view::npos) {
    call.textResult.clear();
    auto lookup = tableOperations().tableNameAfter;
    // Send's rule row lets closed tables through, so the open check is made here; a closed table
    // or a failed lookup leaves the text empty.
    if (state.has(StateFlag::kIsOpen) && lookup != nullptr) {
      std::string name;
      if (lookup(state, option.substr(at + kTableNameOption.size()), name) == 0) {
        call.textResult = std::move(name);
      }
    }
    return 0;
  }
  call.textResult = kNotRecognised;
  return 0;
}

}  // namespace vellico::store
