// Builds field descriptor texts and declarations for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "store/table_declaration.h"

namespace vellico::store::testing {

// Appends descriptor bytes in call order; each call returns the builder, so calls chain. The
// constructor opens the record group and done() closes it. text(0, "T:A", 4) adds 15 bytes: the
// entry byte, four offset bytes, the name with its zero, the type byte, 4 as four bytes, and a
// zero for the picture.
class DescriptorBuilder {
 public:
  DescriptorBuilder() { bytes_.push_back(FieldType::kGroup); }

  // Starts an entry: 0x18, offset, name, dimension prefixes.
  DescriptorBuilder& entry(std::uint32_t offset, const std::string& name,
                           std::initializer_list<std::uint32_t> dimensions = {}) {
    bytes_.push_back(FieldType::kEntry);
    u32(offset);
    for (char c : name) bytes_.push_back(static_cast<std::uint8_t>(c));
    bytes_.push_back(0);
    for (std::uint32_t d : dimensions) {
      bytes_.push_back(FieldType::kDimension);
      u32(d);
    }
    return *this;
  }
  DescriptorBuilder& text(std::uint32_t offset, const std::string& name, std::uint32_t size,
                          std::initializer_list<std::uint32_t> dimensions = {},
                          std::uint8_t type = FieldType::kFixedText) {
    entry(offset, name, dimensions);
    bytes_.push_back(type);
    u32(size);
    bytes_.push_back(0);  // empty picture
    return *this;
  }
  DescriptorBuilder& plain(std::uint32_t offset, const std::string& name, std::uint8_t type,
                           std::initializer_list<std::uint32_t> dimensions = {}) {
    entry(offset, name, dimensions);
    bytes_.push_back(type);
    return *this;
  }
  // Leaves the group open: the entries that follow belong to it until a matching end().
  DescriptorBuilder& group(std::uint32_t offset, const std::string& name,
                           std::initializer_list<std::uint32_t> dimensions = {}) {
    entry(offset, name, dimensions);
    bytes_.push_back(FieldType::kGroup);
    return *this;
  }
  DescriptorBuilder& end() {
    bytes_.push_back(0);
    return *this;
  }
  DescriptorBuilder& raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // The text with its record group closed.
  std::vector<std::uint8_t> done() const {
    // The closing zero goes into a copy, so the builder can take more entries afterwards; bytes()
    // gives the text without that zero.
    std::vector<std::uint8_t> out = bytes_;
    out.push_back(0);
    return out;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void u32(std::uint32_t v) {
    // Low byte first whatever the host's byte order: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// A declaration and everything it points to, owned together.
struct TestTable {
  std::string name = "TESTTAB";
  std::vector<std::uint8_t> descriptors;
  // Holds at least one byte, so that a record length of 0 still gives the declaration a real
  // buffer; table.recordLength stays 0.
  std::vector<char> record;
  std::vector<std::vector<std::int32_t>> components;
  std::vector<std::string> keyLabels;
  std::vector<KeyDeclaration> keyBlocks;
  std::vector<KeyDeclaration*> keyPointers;
  TableDeclaration table{};

  TestTable(std::vector<std::uint8_t> text, std::uint32_t recordLength,
            std::vector<std::vector<std::int32_t>> keyComponents = {},
            std::vector<std::uint32_t> keyAttributes = {}, DriverEntry entry = nullptr,
            std::uint8_t attributes = 0)
      : descriptors(std::move(text)),
        record(recordLength == 0 ? 1 : recordLength, ' '),
        components(std::move(keyComponents)) {
    // Both vectors get their final size before the loop stores pointers into them. Growing them
    // later would leave keyPointers and the label pointers dangling.
    keyBlocks.resize(components.size());
    keyLabels.resize(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
      keyLabels[i] = "TST:KEY" + std::to_string(i + 1);
      KeyDeclaration& k = keyBlocks[i];
      k.externalName = {"", 0};
      k.label = {keyLabels[i].c_str(), static_cast<std::int32_t>(keyLabels[i].size())};
      // Keys beyond the end of keyAttributes get 0, so a test can leave the list out.
      k.attributes = i < keyAttributes.size() ? keyAttributes[i] : 0;
      k.componentCount = static_cast<std::uint8_t>(components[i].size());
      k.components = components[i].data();
      k.table = &table;
      keyPointers.push_back(&k);
    }
    table.entry = entry;
    table.name = {name.c_str(), static_cast<std::int32_t>(name.size())};
    table.options = {"", 0};
    table.owner = {"", 0};
    table.attributes = attributes;
    table.keyCount = static_cast<std::uint8_t>(components.size());
    table.recordLength = recordLength;
    table.fieldDescriptors = descriptors.data();
    // A table without keys has a null key list and a keyCount of 0.
    table.keys = keyPointers.empty() ? nullptr : keyPointers.data();
    table.recordBuffer = record.data();
  }
  // The declaration points into this object's own strings and vectors, and each key points back at
  // table. A copy would still point into the original.
  TestTable(const TestTable&) = delete;
  TestTable& operator=(const TestTable&) = delete;
};

}  // namespace vellico::store::testing
