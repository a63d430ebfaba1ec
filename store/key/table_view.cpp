/*
 * Walks a table in record or key order and delivers the records that pass an optional filter.
 * setFilter only stores the text; open parses it, checks its names and starts the sequence, and
 * next needs an open that succeeded. A copy of the last delivered record lets next restore the
 * buffer when reading stops.
 */
#include "store/table_view.h"

#include <algorithm>

#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/key/record_field_value.h"
#include "store/operations.h"

namespace vellico::store {
namespace {

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

TableView::TableView(TableDeclaration& table, KeyDeclaration* key) : table_(table), key_(key) {}

void TableView::setFilter(std::string_view filter) {
  filterText_ = std::string(filter);
}

std::int32_t TableView::fail(std::int32_t error) {
  runtime::errorState().post(error, &table_);
  return error;
}

std::int32_t TableView::open() {
  // Set again only at the very end, so after a failed open next refuses to read.
  open_ = false;
  filterError_.clear();
  filtered_ = !blank(filterText_);
  if (filtered_) {
    if (!filter_.parse(filterText_, filterError_)) return fail(ErrorCode::kInvalidIndexString);
    // The field names come from the declaration itself, whatever the driver.
    ParsedDeclaration parsed;
    if (const std::int32_t error = parseDeclaration(table_, parsed); error != 0) {
      filterError_ = "the table's declaration cannot be read";
      return fail(error);
    }
    for (const std::string& name : filter_.fieldNames()) {
      if (!findFieldByName(parsed.fields, name)) {
        filterError_ = "no field named " + name;
        return fail(ErrorCode::kInvalidIndexString);
      }
    }
    fields_ = std::move(parsed.fields);
  }
  if (key_ != nullptr) {
    SetKey(*key_);
  } else {
    SetFile(table_);
  }
  // SetKey and SetFile return nothing; their outcome is in the error state, already posted, so
  // fail is not used.
  if (const std::int32_t error = runtime::errorState().code(); error != 0) return error;
  // Taken before the first read: if no record passes, next puts back what the buffer held at open.
  delivered_.assign(table_.recordBuffer, table_.recordBuffer + table_.recordLength);
  open_ = true;
  return 0;
}

std::int32_t TableView::next() {
  if (!open_) return fail(ErrorCode::kRecordNotAvailable);
  char* buffer = table_.recordBuffer;
  const runtime::FilterFieldLookup lookup = recordFieldLookup(fields_, buffer);
  for (;;) {
    Next(table_);
    const std::int32_t error = runtime::errorState().code();
    if (error != 0) {
      // Records the filter passed over do not stay in the buffer.
      std::copy(delivered_.begin(), delivered_.end(), buffer);
      return error;
    }
    if (!filtered_ || filter_.evaluate(lookup)) break;
  }
  std::copy(buffer, buffer + table_.recordLength, delivered_.begin());
  return 0;
}

// The filter text is kept, so a later open applies it again.
void TableView::close() {
  open_ = false;
  delivered_.clear();
  fields_.clear();
}

}  // namespace vellico::store
