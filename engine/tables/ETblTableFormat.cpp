// Encoding and checked decoding of the stored table layouts.
#include "engine/tables/ETblTableFormat.h"

#include <cmath>

namespace tblformat {

// Converts table, field, BLOB and index headers between structs and packed bytes, and holds the
// rules on which field types and sizes are valid. Each Encode has a Decode that reads the same
// offsets, so a change to one must be made in the other. Decoders fill their members as they go,
// so after a false answer the object may be partly overwritten and should not be used. Except for
// index definitions, they receive no buffer length, and the caller must supply the full encoded
// length.
bool IsBlobType(int type) { return type >= ftBlob && type <= ftFmtMemo; }

// The range from string to bytes also admits code 13, which has no name in the enum;
// StoredFieldSize answers -1 for it, and TFieldHeaderRec::Decode then accepts only a size that
// equals this.
bool IsStoredType(int type) {
  return (type >= ftString && type <= ftBytes) || IsBlobType(type) || type == ftWideString || type == ftLargeint;
}

bool IsIndexableType(int type) {
  return (type >= ftString && type <= ftDateTime) || type == ftWideString || type == ftLargeint;
}

void PutName(uint8_t* p, int width, const std::string& name) {
  std::memset(p, 0, size_t(width));
  // One byte of the width holds the length, so a 21-byte field keeps at most 20 characters and a
  // longer name is cut. The limit of 255 is what that length byte can express.
  size_t n = name.size() < size_t(width - 1) ? name.size() : size_t(width - 1);
  if (n > 255) n = 255;
  p[0] = uint8_t(n);
  std::memcpy(p + 1, name.data(), n);
}

bool GetName(const uint8_t* p, int width, std::string& name) {
  // A length that would reach past the field is refused before any character is copied, and name
  // keeps its former value. With a width of 256 every length byte fits.
  if (p[0] > width - 1) return false;
  name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
  return true;
}

int32_t StoredFieldSize(int type, int32_t declaredSize) {
  switch (type) {
    case ftString:
      // The upper limit keeps the added terminator byte within 32 bits: 0x7FFFFFFE is the largest
      // declared size and gives 0x7FFFFFFF.
      return declaredSize < 0 || declaredSize >= kMaxFileSize ? -1 : declaredSize + 1;
    case ftWideString:
      return declaredSize < 0 || declaredSize >= kMaxFileSize / 2 ? -1 : declaredSize + 2;
    case ftBytes:
      return declaredSize <= 0 ? -1 : declaredSize;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
      // A BLOB field takes no room among the record's slots, so 0 is a valid size here and differs
      // from the -1 for an invalid pair.
      return 0;
    default:
      return -1;
  }
}

void TTableHeader::Encode(uint8_t* out, bool oldLayout) const {
  // Clearing first gives the reserved and padding bytes, which are not written below, a fixed
  // value of zero.
  std::memset(out, 0, size_t(EncodedLength(oldLayout)));
  PutI32(out, LastID);
  int nameWidth = oldLayout ? kOldNameWidth : kNameWidth;
  PutName(out + 4, nameWidth, IDFieldName);
  uint8_t* p = out + 4 + nameWidth;
  PutI32(p, FieldCount);
  PutI32(p + 4, RecordCount);
  p += 8;
  // Both layouts add up to their constants: 4 + 256 + 8 + 16 = 284 for the current one, and 4 + 24
  // + 8 + 4 + 16 = 56 for the old one with its reserved bytes.
  if (oldLayout) p += 4;  // reserved
  PutF64(p, Version);
  p[8] = IDFieldMode;
  p[9] = CompressionMode;
  p[10] = Encrypted;
  PutI32(p + 12, ChangeCount);
}

bool TTableHeader::Decode(const uint8_t* in, bool oldLayout) {
  LastID = GetI32(in);
  int nameWidth = oldLayout ? kOldNameWidth : kNameWidth;
  if (!GetName(in + 4, nameWidth, IDFieldName)) return false;
  // An empty stored name is replaced at once, so a decoded header always has a name for the
  // identifier.
  if (IDFieldName.empty()) IDFieldName = "id";
  const uint8_t* p = in + 4 + nameWidth;
  FieldCount = GetI32(p);
  RecordCount = GetI32(p + 4);
  p += 8;
  if (oldLayout) p += 4;
  Version = GetF64(p);
  IDFieldMode = p[8];
  CompressionMode = p[9];
  Encrypted = p[10];
  ChangeCount = GetI32(p + 12);
  // The finite test turns away NaN and infinity, which would make later version comparisons
  // meaningless.
  return FieldCount >= 0 && RecordCount >= 0 && std::isfinite(Version);
}

void TFieldHeaderRec::Encode(uint8_t* out, bool oldLayout) const {
  std::memset(out, 0, size_t(EncodedLength(oldLayout)));
  int nameWidth = oldLayout ? kOldNameWidth : kNameWidth;
  PutName(out, nameWidth, FieldName);
  uint8_t* p = out + nameWidth;
  p[0] = FieldType;
  PutI32(p + 3, FieldSize);
  p[7] = Required;
}

bool TFieldHeaderRec::Decode(const uint8_t* in, bool oldLayout) {
  int nameWidth = oldLayout ? kOldNameWidth : kNameWidth;
  if (!GetName(in, nameWidth, FieldName)) return false;
  const uint8_t* p = in + nameWidth;
  FieldType = p[0];
  FieldSize = GetI32(p + 3);
  Required = p[7] ? 1 : 0;
  if (!IsStoredType(FieldType)) return false;
  // Fixed-size types must carry their size; strings and bytes any plausible one.
  switch (FieldType) {
    case ftString:
      return FieldSize >= 1 && FieldSize < kMaxFileSize;
    case ftWideString:
      return FieldSize >= 2 && FieldSize < kMaxFileSize;
    case ftBytes:
      return FieldSize >= 1 && FieldSize < kMaxFileSize;
    default:
      // For the remaining types the declared size plays no part, so 0 is passed: an integer field
      // must say 4 and a memo field 0.
      return FieldSize == StoredFieldSize(FieldType, 0);
  }
}

void TBlobHeaderRec::Encode(uint8_t* out) const {
  PutI32(out, PartCount);
  PutI32(out + 4, PartsOffset);
  PutI32(out + 8, StoredSize);
  PutI32(out + 12, OriginalSize);
  // The four integers and the 16-byte name fill all 32 bytes, and PutName clears its own padding,
  // so no clearing is needed beforehand.
  PutName(out + 16, kCheckWidth, CheckString);
}

bool TBlobHeaderRec::Decode(const uint8_t* in) {
  PartCount = GetI32(in);
  PartsOffset = GetI32(in + 4);
  StoredSize = GetI32(in + 8);
  OriginalSize = GetI32(in + 12);
  if (!GetName(in + 16, kCheckWidth, CheckString)) return false;
  return PartCount >= 0 && PartsOffset >= 0 && OriginalSize >= 0;
}

void TBlobFileHeader::Encode(uint8_t* out) const {
  PutI32(out, BlockSize);
  PutI32(out + 4, FreePartCount);
  PutI32(out + 8, BlobFieldCount);
  PutI32(out + 12, RecordCount);
  PutF64(out + 16, Version);
}

bool TBlobFileHeader::Decode(const uint8_t* in) {
  BlockSize = GetI32(in);
  FreePartCount = GetI32(in + 4);
  BlobFieldCount = GetI32(in + 8);
  RecordCount = GetI32(in + 12);
  Version = GetF64(in + 16);
  // A block size of zero or less is refused, while the counts may be zero, as in a table without
  // BLOBs.
  return BlockSize > 0 && FreePartCount >= 0 && BlobFieldCount >= 0 && RecordCount >= 0;
}

size_t TIndexHeader::EncodedLength(int nameWidth, bool withOptions) const {
  size_t n = FieldNumbers.size();
  // Each map has one bit per field, rounded up to whole bytes. Nine fields need 2 bytes per map,
  // so with a 256-byte name and options the length is 256 + 4 + 36 + 4 + 2 + 1 = 303.
  size_t maps = (n + 7) / 8;
  return size_t(nameWidth) + 4 + 4 * n + 2 * maps + 2 + (withOptions ? 1 : 0);
}

void TIndexHeader::Encode(std::vector<uint8_t>& out, int nameWidth, bool withOptions) const {
  // The definition is appended to what out already holds. The write pointer is taken after the
  // resize, which may move the vector's storage.
  size_t start = out.size();
  out.resize(start + EncodedLength(nameWidth, withOptions));
  uint8_t* p = out.data() + start;
  PutName(p, nameWidth, IndexName);
  p += nameWidth;
  PutI32(p, int32_t(FieldNumbers.size()));
  p += 4;
  for (int32_t f : FieldNumbers) {
    PutI32(p, f);
    p += 4;
  }
  size_t maps = (FieldNumbers.size() + 7) / 8;
  // A map shorter than the field count is filled up with zero bytes, so the length still matches
  // EncodedLength.
  for (size_t i = 0; i < maps; ++i) *p++ = i < AscendingMap.size() ? AscendingMap[i] : 0;
  for (size_t i = 0; i < maps; ++i) *p++ = i < CaseMap.size() ? CaseMap[i] : 0;
  *p++ = CaseInsensitive;
  *p++ = Descending;
  if (withOptions) *p++ = IndexOptions;
}

bool TIndexHeader::Decode(const uint8_t* in, size_t size, size_t& pos, int nameWidth, bool withOptions,
                          int64_t maxFields) {
  // Testing size against pos first keeps the unsigned subtraction from wrapping around.
  if (size < pos || size - pos < size_t(nameWidth) + 4) return false;
  const uint8_t* p = in + pos;
  if (!GetName(p, nameWidth, IndexName) || IndexName.empty()) return false;
  p += nameWidth;
  int32_t n = GetI32(p);
  p += 4;
  // The count is bounded before it is used for sizes, and the remaining bytes are checked before
  // the vector grows, so a damaged count cannot cause a huge allocation.
  if (n < 1 || n > maxFields) return false;
  size_t maps = (size_t(n) + 7) / 8;
  size_t rest = 4 * size_t(n) + 2 * maps + 2 + (withOptions ? 1 : 0);
  if (size - pos - size_t(nameWidth) - 4 < rest) return false;
  FieldNumbers.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    FieldNumbers[size_t(i)] = GetI32(p);
    p += 4;
  }
  AscendingMap.assign(p, p + maps);
  p += maps;
  CaseMap.assign(p, p + maps);
  p += maps;
  CaseInsensitive = *p++;
  Descending = *p++;
  IndexOptions = withOptions ? *p++ : 0;
  // The position moves only on success; after a failure the caller still has the start of the
  // definition.
  pos = size_t(p - in);
  return true;
}

}  // namespace tblformat
