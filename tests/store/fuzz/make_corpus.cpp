// Writes the hand-made damaged data files of the regression corpus into the
// folder given as the first argument. Each file holds one kind of damage.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "store/page/btree.h"
#include "store/file/file_header.h"
#include "store/file/store_file.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/integrity/file_image_builder.h"

namespace {

using vellico::store::FileHeader;
using namespace vellico::testing;

// Root on page 0 over two leaves. The root is added first, so its children's numbers are filled in
// only after addPage has returned them. The second separator, "melon", equals the first key of the
// right leaf.
FileImageBuilder twoLevelTree() {
  FileImageBuilder b;
  PageDraft index;
  index.level = 1;
  const int root = b.addPage(index);
  const int left = b.addPage(leafWithKeys({"apple", "apricot", "banana"}, true));
  const int right = b.addPage(leafWithKeys({"melon", "peach"}, false));
  b.page(root).records = {{{}, {}, left}, {bytesOf("melon"), {}, right}};
  return b;
}

FileImageBuilder singleLeaf() {
  FileImageBuilder b;
  b.addPage(leafWithKeys({"k1", "k2", "k3"}, true));
  return b;
}

// The builder is taken by value, so the edit stays with this one file. It is attached before
// build() rather than patched into the finished bytes.
Bytes withHeader(FileImageBuilder b, std::function<void(FileHeader&)> edit) {
  b.editHeader = std::move(edit);
  return b.build();
}

Bytes patched(Bytes file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  // A patch past the end grows the file with zeros: two bytes at 12 in a 10-byte file make it 14
  // bytes long.
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), 0);
  for (auto b : bytes) file[at++] = b;
  return file;
}

// A pending log holding one entry whose length is `stored`.
Bytes pendingLogWithEntry(std::uint16_t stored) {
  // The entry goes right behind the last page, and the header is then rewritten so that its log
  // bounds enclose exactly those 512 bytes. Only the entry's length varies between callers.
  Bytes file = singleLeaf().build();
  const std::uint32_t dataEnd = static_cast<std::uint32_t>(file.size());
  Bytes entry(512, 0);
  entry[0] = 0x00;
  entry[1] = 0x03;  // home offset 768
  // The length is stored low byte first.
  entry[4] = static_cast<std::uint8_t>(stored);
  entry[5] = static_cast<std::uint8_t>(stored >> 8);
  file.insert(file.end(), entry.begin(), entry.end());
  // The header is decoded only after the insert, which may have moved the file's bytes.
  FileHeader h = FileHeader::decode(file.data());
  h.logStart = dataEnd;
  h.logEnd = dataEnd + 512;
  h.encode(file.data());
  return file;
}

// Files written by the store itself on an in-memory disk: a tree of several
// levels with records of mixed sizes, and the same file with a commit cut
// short after its first phase (log pending).
Bytes storeWritten(bool leavePending) {
  FaultFileSystem disk;
  // The in-memory disk must be installed before the first open and stay so until the last file is
  // closed.
  ScopedFileSystem installed(disk);
  {
    vellico::store::StoreFile file;
    file.open("CORPUS.VDB", 0x142);
    file.beginWriting();
    vellico::store::BTree tree(file);
    for (int i = 0; i < 300; ++i) {
      // 7919 shares no factor with 1000, so the 300 keys are distinct and arrive scattered: key0,
      // key919, key838 and so on.
      const std::string key = "key" + std::to_string(i * 7919 % 1000);
      if (tree.find(bytesOf(key)) != nullptr) continue;
      // Data lengths run from 20 to 219 bytes. Round 250, for example, stores 70 bytes of 'q'.
      tree.insert(
          vellico::store::RecordNode::make(bytesOf(key), Bytes(20 + i % 200, 'a' + i % 26)));
    }
    file.close();
  }
  if (leavePending) {
    vellico::store::StoreFile file;
    file.open("CORPUS.VDB", 0x42);
    file.beginWriting();
    vellico::store::BTree tree(file);
    tree.insert(vellico::store::RecordNode::make(bytesOf("added"), Bytes(500, 'z')));
    // key0 is there to be found because round 0 of the loop above inserted it.
    tree.remove(tree.find(bytesOf("key0")));
    // Armed only now, so that the flushes counted are those of the close below. The third one is
    // where the crash strikes.
    disk.arm({FaultKind::kCrash, FaultTarget::kFlushes, 3});
    file.close();
    disk.restart();
  }
  return disk.content("CORPUS.VDB");
}

void write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  // Binary mode keeps the bytes unchanged. A file of the same name is replaced, but the folder
  // must already exist.
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  // Offset of page 1, the left leaf of twoLevelTree(): a 512-byte header, then the root in a
  // 256-byte slot. Patches at 512 plus something therefore hit the root.
  const std::size_t page1 = 512 + 256;
  write(folder, "empty.vdb", {});
  write(folder, "one-byte.vdb", Bytes(1, 0x76));
  // One byte less than a whole header.
  write(folder, "short-header.vdb", Bytes(511, 0));
  write(folder, "wrong-magic.vdb", withHeader(singleLeaf(), [](auto& h) { h.magic = 0x436C4577; }));
  write(folder, "sound-leaf.vdb", singleLeaf().build());
  write(folder, "sound-two-level.vdb", twoLevelTree().build());
  write(folder, "slot-class-mismatch.vdb",
        patched(twoLevelTree().build(), page1 + 4, {0x10, 0x02}));
  // A count of 32767 records, far more than a 256-byte slot has room for.
  write(folder, "record-count-overrun.vdb",
        patched(twoLevelTree().build(), page1 + 10, {0xFF, 0x7F}));
  // Behind the first byte stand a record length of 65535 and a key length of 0.
  write(folder, "record-length-overrun.vdb",
        patched(twoLevelTree().build(), page1 + 13, {0xC0, 0xFF, 0xFF, 0x00, 0x00}));
  // The same fields, now a record length of 0 with a key length of 5.
  write(folder, "key-longer-than-record.vdb",
        patched(twoLevelTree().build(), page1 + 13, {0xC0, 0x00, 0x00, 0x05, 0x00}));
  // Expanded length above stored length: the record area is taken as runs.
  write(folder, "bad-runs.vdb", patched(twoLevelTree().build(), page1 + 6, {0xF0, 0x00}));
  // Child number 0 is the root itself, so following it without a check would go round for ever.
  write(folder, "child-is-root.vdb", patched(twoLevelTree().build(), 512 + 13, {0, 0, 0, 0}));
  // The four bytes are -5 as a signed 32-bit number, low byte first.
  write(folder, "child-negative.vdb",
        patched(twoLevelTree().build(), 512 + 17, {0xFB, 0xFF, 0xFF, 0xFF}));
  // Page number 0x70000000 in a file of three pages.
  write(folder, "child-far-away.vdb",
        patched(twoLevelTree().build(), 512 + 17, {0x00, 0x00, 0x00, 0x70}));
  write(folder, "root-level-255.vdb", patched(twoLevelTree().build(), 512 + 12, {0xFF}));
  {
    FileImageBuilder b = twoLevelTree();
    // "mango" still sorts between "banana" and "melon", so the key order holds. Only the match
    // with the right leaf's first key is broken.
    b.page(0).records[1].key = bytesOf("mango");
    write(folder, "separator-mismatch.vdb", b.build());
  }
  write(folder, "blocks-overlap.vdb",
        withHeader(twoLevelTree(), [](auto& h) { h.blockEnd[1] = h.blockStart[2] + 1; }));
  write(folder, "blocks-negative.vdb",
        withHeader(twoLevelTree(), [](auto& h) { h.blockStart[7] = -8; }));
  write(folder, "data-end-beyond-file.vdb", withHeader(singleLeaf(), [](auto& h) {
          h.blockStart[59] = 100;
          h.blockEnd[59] = 100 + 59 * 1000;
        }));
  // Its end as an offset does not fit in 32 bits.
  write(folder, "data-end-wraps.vdb", withHeader(singleLeaf(), [](auto& h) {
          h.blockStart[59] = 100;
          // The end is 17,700,100 units. At 256 bytes each that is 4,531,225,600, above the 32-bit
          // limit of 4,294,967,296.
          h.blockEnd[59] = 100 + 59 * 300000;
        }));
  // A walk that steps on by the entry's length would never get past this one.
  write(folder, "log-entry-length-zero.vdb", pendingLogWithEntry(0));
  write(folder, "log-entry-too-long.vdb", pendingLogWithEntry(0xFFFF));
  write(folder, "log-beyond-file.vdb", withHeader(singleLeaf(), [](auto& h) {
          h.logStart = h.dataEnd();
          h.logEnd = 0xFFFFFF00;
        }));
  write(folder, "store-written.vdb", storeWritten(false));
  write(folder, "store-pending-log.vdb", storeWritten(true));
  write(folder, "truncated-page.vdb", [] {
    Bytes file = twoLevelTree().build();
    // Less than one slot is cut off, so the last page still begins inside the file but lacks its
    // tail.
    file.resize(file.size() - 100);
    return file;
  }());
  return 0;
}
