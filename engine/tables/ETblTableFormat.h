// Stored layouts of a table's files: the ".dat" table header and field headers, the BLOB header
// and part of the ".bif" image, and the index definitions of the ".idx" file.
//
// Each layout is a small type with its encoded length as a named constant, an Encode that writes
// exactly that many bytes (little-endian, packed) and a Decode that checks what it reads and answers
// false on damage instead of trusting the bytes. Two generations of the header exist: the current
// one (version 4.5) and the old one (versions below 4.49, short names); both are read and written.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/PlatformByteOrder.h"

namespace tblformat {

// Field type codes as stored in a field header.
enum TFieldTypeCode : uint8_t {
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftWideString = 24,
  ftLargeint = 25,
};

bool IsBlobType(int type);       // 15 to 18
bool IsStoredType(int type);     // a type a field header may carry
bool IsIndexableType(int type);  // 1 to 11, 24, 25

constexpr double kCurrentVersion = 4.5;
constexpr uint8_t kIDFieldModeAutoInc = 0xF0;
constexpr uint8_t kIDFieldModeImplicit = 0xFC;
// Record positions, sizes and offsets are signed 32-bit in the files.
constexpr int64_t kMaxFileSize = 0x7FFFFFFF;
// The largest record a table may have (all field slots with the null map and identifier): far
// above any real table, and low enough that a field size read from a damaged or hostile file
// cannot make the engine allocate or write gigabytes. Checked at create and at open.
constexpr int64_t kMaxRecordSize = 1 << 20;

// The files' little-endian fields (PlatformByteOrder.h).
inline constexpr auto& GetI32 = byteorder::LoadI32;
inline constexpr auto& PutI32 = byteorder::StoreI32;
inline constexpr auto& GetF64 = byteorder::LoadF64;
inline constexpr auto& PutF64 = byteorder::StoreF64;
// A length-prefixed name in a field of width bytes (at most width - 1 characters).
void PutName(uint8_t* p, int width, const std::string& name);
bool GetName(const uint8_t* p, int width, std::string& name);

// The table header at the start of the ".dat" file.
struct TTableHeader {
  static constexpr int kEncodedLength = 284;     // current layout
  static constexpr int kOldEncodedLength = 56;   // versions below 4.49
  static constexpr int kNameWidth = 256;
  static constexpr int kOldNameWidth = 24;

  int32_t LastID = 0;
  std::string IDFieldName;
  int32_t FieldCount = 0;
  int32_t RecordCount = 0;
  double Version = kCurrentVersion;
  uint8_t IDFieldMode = kIDFieldModeImplicit;
  uint8_t CompressionMode = 0;
  uint8_t Encrypted = 0;
  int32_t ChangeCount = 0;

  static int EncodedLength(bool oldLayout) { return oldLayout ? kOldEncodedLength : kEncodedLength; }
  void Encode(uint8_t* out, bool oldLayout) const;
  bool Decode(const uint8_t* in, bool oldLayout);
};

// One field header of the ".dat" file.
struct TFieldHeaderRec {
  static constexpr int kEncodedLength = 267;
  static constexpr int kOldEncodedLength = 32;
  static constexpr int kNameWidth = 256;
  static constexpr int kOldNameWidth = 21;

  std::string FieldName;
  uint8_t FieldType = 0;
  int32_t FieldSize = 0;
  uint8_t Required = 0;

  static int EncodedLength(bool oldLayout) { return oldLayout ? kOldEncodedLength : kEncodedLength; }
  void Encode(uint8_t* out, bool oldLayout) const;
  bool Decode(const uint8_t* in, bool oldLayout);
};

// Bytes a field of that type and declared size takes in a record; -1 when the pair is invalid.
int32_t StoredFieldSize(int type, int32_t declaredSize);

// The record trailer: identifier, null map, check field, padding.
inline int32_t NullMapSize(int32_t fieldCount) { return (fieldCount + 7) / 8; }
inline int32_t TrailerSize(int32_t nullMapSize) { return nullMapSize + 17 > 32 ? nullMapSize + 17 : 32; }
constexpr int kCheckFieldSize = 13;

// One run of consecutive blocks in the ".bdf" file.
struct TBlobPart {
  static constexpr int kEncodedLength = 8;
  int32_t FirstBlock = 0;
  int32_t BlockCount = 0;
  bool operator==(const TBlobPart&) const = default;
};

// One BLOB header of the ".bif" image.
struct TBlobHeaderRec {
  static constexpr int kEncodedLength = 32;
  static constexpr int kCheckWidth = 16;
  int32_t PartCount = 0;
  int32_t PartsOffset = 0;
  int32_t StoredSize = 0;
  int32_t OriginalSize = 0;
  std::string CheckString;
  void Encode(uint8_t* out) const;
  bool Decode(const uint8_t* in);
};

// The 24-byte prologue of the ".bif" image.
struct TBlobFileHeader {
  static constexpr int kEncodedLength = 24;
  int32_t BlockSize = 512;
  int32_t FreePartCount = 0;
  int32_t BlobFieldCount = 0;
  int32_t RecordCount = 0;
  double Version = kCurrentVersion;
  void Encode(uint8_t* out) const;
  bool Decode(const uint8_t* in);
};

// One index definition of the ".idx" file.
struct TIndexHeader {
  static constexpr int kNameWidth = 256;
  static constexpr int kOldNameWidth = 21;
  static constexpr int kPrologueLength = 16;  // change count, index count, version

  std::string IndexName;
  std::vector<int32_t> FieldNumbers;  // -1 names the record identifier
  std::vector<uint8_t> AscendingMap;  // bit k: field k ascending
  std::vector<uint8_t> CaseMap;       // bit k: field k without regard to case
  uint8_t CaseInsensitive = 0;
  uint8_t Descending = 0;
  uint8_t IndexOptions = 0;

  int FieldCount() const { return int(FieldNumbers.size()); }
  bool AscendingBit(int k) const { return (AscendingMap[size_t(k) / 8] >> (k % 8)) & 1; }
  bool CaseBit(int k) const { return (CaseMap[size_t(k) / 8] >> (k % 8)) & 1; }

  // nameWidth 256 or 21; withOptions false for tables of version 2.2 and below.
  size_t EncodedLength(int nameWidth, bool withOptions) const;
  void Encode(std::vector<uint8_t>& out, int nameWidth, bool withOptions) const;
  // Reads one definition at in[pos..size); advances pos. False when the bytes run out, the name is
  // empty, or the field count lies outside 1..maxFields.
  bool Decode(const uint8_t* in, size_t size, size_t& pos, int nameWidth, bool withOptions, int64_t maxFields);
};

// Index option bits.
constexpr uint8_t ixPrimary = 1;
constexpr uint8_t ixUnique = 2;
constexpr uint8_t ixDescending = 4;
constexpr uint8_t ixCaseInsensitive = 8;
constexpr uint8_t ixExpression = 16;
constexpr uint8_t ixNonMaintained = 32;

}  // namespace tblformat
