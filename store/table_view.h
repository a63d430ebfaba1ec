// A read-only view over a table: delivers its records one by one into the
// table's record buffer, in the order of a key (or in record order), with an
// optional filter. It uses only driver operations through the declaration,
// so it works over any driver; it never writes.
//
// Life of a view: setFilter (optional) -> open -> next ... (33 at the end)
// -> close. Every call returns an error code and, like the table
// operations, leaves it in the runtime's error state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/filter_expression.h"
#include "store/declarations/declaration_parser.h"
#include "store/table_declaration.h"

namespace vellico::store {

class TableView {
 public:
  // Over `table` in the order of `key` (one of the table's keys), or in
  // record order when `key` is null. Both must outlive the view.
  TableView(TableDeclaration& table, KeyDeclaration* key);

  // The filter for the next open: field names compared with literals (see
  // the filter expression service); empty or blank for none.
  void setFilter(std::string_view filter);

  // Starts at the beginning of the key. Returns 0; the driver's error (37
  // when the table is not open); 76 for a filter that cannot be parsed or
  // names a field the table does not have (`filterError` then says why).
  std::int32_t open();

  // Reads the next record the filter accepts into the record buffer.
  // Returns 0, 33 at the end (the buffer then holds the record delivered
  // last, as before the call) or the driver's error. REQUIRES: open.
  std::int32_t next();

  void close();
  bool isOpen() const { return open_; }
  const std::string& filterError() const { return filterError_; }

 private:
  std::int32_t fail(std::int32_t error);

  TableDeclaration& table_;
  KeyDeclaration* key_;
  std::string filterText_;
  runtime::FilterExpression filter_;
  bool filtered_ = false;
  std::vector<FieldInfo> fields_;
  std::vector<char> delivered_;  // the buffer as last delivered
  std::string filterError_;
  bool open_ = false;
};

}  // namespace vellico::store
