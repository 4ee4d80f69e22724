// The records that the Workplace Shell keeps in the user profile, as the simulated shell
// writes them:
// - "PM_Abstract:Objects", key objectKey(number): an abstract object's data record: a 16-bit
//   length L of the record, 16 bits unused, the class name and its zero, 16 unused bytes,
//   then class-data blocks (16-bit name length a including the zero, 16-bit data length b,
//   the name, the data). The "WPAbstract" block's data is 6 unused bytes and the title with
//   its zero. All numbers little-endian.
// - "PM_Abstract:FldrContent", key folderContentKey(folder handle): 4 bytes per abstract
//   object in the folder: the low and the high byte of its 16-bit number, 2 unused bytes.
// - "PM_Workplace:Location", key "<OBJECT_ID>": the object's 32-bit handle.
// - "OS2HOST:FileSystemObjects", key: the handle in 5 hexadecimal digits: the OS/2 path of a
//   folder or file that has a handle (0x3xxxx).
#ifndef VELMOR_HOST_WORKPLACE_RECORDS_H
#define VELMOR_HOST_WORKPLACE_RECORDS_H

#include <string>
#include <vector>

#include "os2/os2.h"

namespace os2host {

extern const char kObjectsApp[];
extern const char kFolderContentApp[];
extern const char kLocationApp[];
extern const char kFileSystemObjectsApp[];

// Handle 0x3ABCD gives "ABCD", 0x30ABC "ABC", 0x300AB "0AB".
std::string folderContentKey(ULONG folderHandle);
// Number 0x012A (low 0x2A, high 0x01) gives "12A"; 0x0034 gives "034".
std::string objectKey(USHORT number);

struct ClassDataBlock {
  std::string name;
  std::string data;
};

struct AbstractRecord {
  std::string className;
  std::vector<ClassDataBlock> blocks;
};

// False when the record would not fit its 16-bit lengths.
bool encodeAbstractRecord(const AbstractRecord& record, std::string& out);
// Reads within `data` only; false for a record that lies about its lengths.
bool decodeAbstractRecord(const std::string& data, AbstractRecord& record);

// The WPAbstract block for a title, and the title back from a record.
ClassDataBlock abstractBlock(const std::string& title);
bool titleOf(const AbstractRecord& record, std::string& title);

std::string handleValue(ULONG handle);                 // 4 bytes, little-endian
bool handleFromValue(const std::string& value, ULONG& handle);

}  // namespace os2host

#endif
