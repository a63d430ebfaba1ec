// A text-file declaration served by the text-line driver, built the way the
// program builds its help file's: one fixed-width text field, no keys.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/driver_call.h"
#include "store/table_declaration.h"
#include "textdrv/ascii_entry.h"

namespace vellico::textdrv::testing {

// Appends the low byte first whatever the machine's own order: 255 becomes FF 00 00 00.
inline void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends the characters and a closing zero; the name must not be null.
inline void appendName(std::vector<std::uint8_t>& bytes, const char* name) {
  for (const char* c = name; *c; ++c) bytes.push_back(static_cast<std::uint8_t>(*c));
  bytes.push_back(0);
}

// The descriptor text of a record that is one STRING(size).
inline std::vector<std::uint8_t> oneTextField(std::uint32_t size) {
  // The order of these pieces is the format. With a size of 255 the text is 25 bytes long, of
  // which the name and its zero take 12.
  std::vector<std::uint8_t> bytes = {store::FieldType::kGroup, store::FieldType::kEntry};
  appendU32(bytes, 0);
  appendName(bytes, "ASC1:STRING");
  bytes.push_back(store::FieldType::kFixedText);
  appendU32(bytes, size);
  bytes.push_back(0);  // empty picture
  bytes.push_back(0);  // end of the record group
  return bytes;
}

// A declaration that owns what its table points to: file name, options, descriptors and record.
// The table holds raw addresses into these members, so the object cannot be copied.
class TextDeclaration {
 public:
  TextDeclaration(std::string fileName, std::uint32_t recordLength = 255,
                  std::uint8_t attributes = 0, std::string options = "")
      : TextDeclaration(std::move(fileName), oneTextField(recordLength), recordLength, attributes,
                        std::move(options)) {}

  // Takes descriptors made by the caller; nothing here checks that they agree with recordLength.
  TextDeclaration(std::string fileName, std::vector<std::uint8_t> descriptors,
                  std::uint32_t recordLength, std::uint8_t attributes, std::string options)
      : fileName_(std::move(fileName)),
        options_(std::move(options)),
        descriptors_(std::move(descriptors)),
        record_(recordLength, ' ') {
    // The members are complete by now, so the addresses stored below stay good as long as the
    // strings and the vector are not resized.
    table.entry = &asciiEntry;
    table.name = {fileName_.c_str(), -1};
    table.options = {options_.c_str(), static_cast<std::int32_t>(options_.size())};
    table.owner = {nullptr, 0};
    table.attributes = attributes;
    table.recordLength = recordLength;
    table.fieldDescriptors = descriptors_.data();
    table.recordBuffer = record_.data();
  }
  ~TextDeclaration() {
    // A state link still set means the file is open. The close runs before the members are
    // destroyed, while the driver can still reach its record and names.
    if (table.stateLink != nullptr) call(store::Op::Close);
  }
  TextDeclaration(const TextDeclaration&) = delete;
  TextDeclaration& operator=(const TextDeclaration&) = delete;

  std::int32_t call(store::Op op, std::int32_t number = 0,
                    std::initializer_list<std::string> texts = {}) {
    return call(static_cast<int>(op), number, texts);
  }
  // Takes a bare number, so a test can also send codes that store::Op does not name.
  std::int32_t call(int code, std::int32_t number = 0,
                    std::initializer_list<std::string> texts = {}) {
    // Starts from an empty block, so nothing of an earlier call is carried over; it stays readable
    // in last afterwards.
    last = store::DriverCall{};
    last.number = number;
    last.texts = texts;
    return table.entry(code, &table, last);
  }
  // By value: the packed block's members may sit at any address.
  void* stateLink() const { return table.stateLink; }
  // The error state belongs to the runtime, not to this object, so read it before another call can
  // change it.
  static int error() { return runtime::errorState().code(); }
  static std::string message() { return std::string(runtime::errorState().message()); }

  // The record without its blank padding.
  std::string line() const {
    std::string text = record_;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Change the contents only: the table keeps the address of this buffer.
  std::string& record() { return record_; }
  // Blanks the record first, so no rest of a longer line remains. The text must not be longer than
  // the record, or the string would grow and might move.
  void setLine(const std::string& text) {
    record_.assign(record_.size(), ' ');
    record_.replace(0, text.size(), text);
  }

  store::TableDeclaration table{};
  store::DriverCall last;

 private:
  std::string fileName_;
  std::string options_;
  std::vector<std::uint8_t> descriptors_;
  std::string record_;
};

}  // namespace vellico::textdrv::testing
