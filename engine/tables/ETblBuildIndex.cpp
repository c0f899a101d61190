// Indexes of a table: the ".idx" file, automatic and temporary indexes, building, maintenance on
// insert, update and delete, searches in an index order, and GetMatchedRecordsArray.
#include "engine/tables/ETblBuildIndex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformByteOrder.h"
#include "engine/platform/PlatformClock.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/tables/ETblCollation.h"

using namespace tblformat;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Lengths are compared first, so the loop can index both names with one counter. Case folding goes
// byte by byte through the collation's own upper-case table, which also covers bytes above 127.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (collation::ToUpper(static_cast<unsigned char>(a[i])) != collation::ToUpper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Names separated by "," or ";" (a run of separators counts once), each trimmed.
std::vector<std::string> SplitFieldList(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  // Trims the collected name and stores it only if something is left, so " a ;, b" gives "a" and
  // "b" and a list of separators alone gives an empty vector. Bytes up to and including the space
  // count as blanks.
  auto push = [&] {
    size_t b = 0, e = cur.size();
    while (b < e && static_cast<unsigned char>(cur[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(cur[e - 1]) <= ' ') --e;
    if (e > b) out.push_back(cur.substr(b, e - b));
    cur.clear();
  };
  for (char c : list) {
    if (c == ',' || c == ';')
      push();
    else
      cur += c;
  }
  // The last name has no separator after it, so it is pushed here.
  push();
  return out;
}

bool IsStringType(int type) { return type == ftString || type == ftWideString; }

// Reads 16-bit units up to the first zero unit or the end of the slot. The test i + 1 < size
// leaves out a single odd byte at the end.
std::u16string WideOf(const uint8_t* p, int32_t size) {
  std::u16string s;
  for (int32_t i = 0; i + 1 < size; i += 2) {
    char16_t c = char16_t(byteorder::LoadU16(p + i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// A text that fills its slot has no terminator, so the search for the zero stops at size. The view
// points into the caller's bytes and is valid only as long as they are.
std::string_view TextOf(const uint8_t* p, int32_t size) {
  const void* z = std::memchr(p, 0, size_t(size));
  size_t n = z ? size_t(static_cast<const uint8_t*>(z) - p) : size_t(size);
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

template <typename T>
T Load(const uint8_t* p) {
  return byteorder::Load<T>(p);
}

// Compares instead of subtracting, so integers at opposite ends of their range cannot overflow
// into the wrong sign.
template <typename T>
int Three(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys

namespace indexkey {

// Compares two field slots by value, without their null flags: callers must settle NULL before
// coming here. The result is negative, zero or positive, and indexkey::Compare negates it for a
// descending field.
int CompareSlot(const TFieldInfo& field, bool ci, const uint8_t* a, const uint8_t* b) {
  switch (field.Type) {
    case ftString: {
      auto x = TextOf(a, field.Size), y = TextOf(b, field.Size);
      return ci ? collation::CompareNoCase(x, y) : collation::Compare(x, y);
    }
    case ftWideString:
      return collation::CompareWide(WideOf(a, field.Size), WideOf(b, field.Size), ci);
    case ftSmallint:
      return Three(Load<int16_t>(a), Load<int16_t>(b));
    case ftWord:
      return Three(Load<uint16_t>(a), Load<uint16_t>(b));
    case ftInteger:
    case ftAutoInc:
    case ftTime:
      return Three(Load<int32_t>(a), Load<int32_t>(b));
    case ftBoolean:
      // Any non-zero byte counts as true, so 1 and 255 are equal.
      return Three(a[0] != 0, b[0] != 0);
    case ftDate:
      // Dates below 1 are raised to 1, so 0 and -5 compare equal to each other and to 1.
      return Three(std::max(Load<int32_t>(a), 1), std::max(Load<int32_t>(b), 1));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime:
      return Three(Load<double>(a), Load<double>(b));
    case ftLargeint:
      return Three(Load<int64_t>(a), Load<int64_t>(b));
    default: {
      // Other types are ordered by their raw bytes over the whole slot, and the result is brought
      // to -1, 0 or 1.
      int r = std::memcmp(a, b, size_t(field.Size));
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
  }
}

// Must add up what Extract writes: 4 bytes for the identifier (field number -1), and a null byte
// plus the slot for a field. The identifier followed by a 20-byte field takes 4 + 21 = 25 bytes.
size_t KeyLength(const TIndexHeader& def, const std::vector<TFieldInfo>& fields) {
  size_t n = 0;
  for (int32_t f : def.FieldNumbers) n += f < 0 ? 4 : 1 + size_t(fields[size_t(f)].Size);
  return n;
}

// Copies the indexed parts of a record into one compact key, in the order of the definition. The
// record holds dataSize bytes of field data, then the 4-byte identifier, then a bitmap with one
// null bit per field. The key buffer must have KeyLength bytes.
void Extract(const TIndexHeader& def, const std::vector<TFieldInfo>& fields, int32_t dataSize, const uint8_t* record,
             uint8_t* key) {
  for (int32_t f : def.FieldNumbers) {
    if (f < 0) {
      std::memcpy(key, record + dataSize, 4);
      key += 4;
      continue;
    }
    // For field 10 the null flag is bit 2 of the second bitmap byte, at dataSize + 4 + 1. The slot
    // is copied even when the field is NULL, which keeps each part of the key at a fixed offset.
    const TFieldInfo& fi = fields[size_t(f)];
    *key++ = (record[dataSize + 4 + f / 8] >> (f % 8)) & 1;
    std::memcpy(key, record + fi.Offset, size_t(fi.Size));
    key += fi.Size;
  }
}

// Walks both keys part by part, and the first part that differs decides. Both keys must come from
// Extract with this definition, because the steps through them follow its field list.
int Compare(const TIndexHeader& def, const std::vector<TFieldInfo>& fields, const uint8_t* a, const uint8_t* b) {
  for (int k = 0; k < def.FieldCount(); ++k) {
    int32_t f = def.FieldNumbers[size_t(k)];
    // The index-wide Descending flag overrides the bits of the single fields: with it set every
    // part is descending.
    bool asc = def.AscendingBit(k) && !def.Descending;
    int r;
    if (f < 0) {
      r = Three(Load<uint32_t>(a), Load<uint32_t>(b));
      a += 4;
      b += 4;
    } else {
      const TFieldInfo& fi = fields[size_t(f)];
      bool na = a[0] != 0, nb = b[0] != 0;
      // NULL equals NULL and sorts below every value. The sign is turned afterwards for a
      // descending part, so there NULLs come last. The slot bytes of a NULL are not looked at.
      if (na || nb)
        r = na == nb ? 0 : (na ? -1 : 1);
      else
        r = CompareSlot(fi, def.CaseBit(k) || def.CaseInsensitive, a + 1, b + 1);
      a += 1 + fi.Size;
      b += 1 + fi.Size;
    }
    if (r != 0) return asc ? r : -r;
  }
  return 0;
}

}  // namespace indexkey

// ---------------------------------------------------------------------------------------------
// Definitions

int32_t TEasyDataManager::FindIndex(const std::string& name) const {
  for (size_t i = 0; i < indexes_.size(); ++i)
    if (SameNameNoCase(indexes_[i].Def.IndexName, name)) return int32_t(i);
  // Callers test for a negative result, which means no index has the name.
  return -1;
}

// True when more than one index name starts with "@". CreateAutomaticIndexes always makes one for
// the identifier, so a second one shows that the fields have theirs too.
bool TEasyDataManager::AutoIndexes() const {
  int n = 0;
  for (const auto& ix : indexes_) n += !ix.Def.IndexName.empty() && ix.Def.IndexName[0] == '@';
  return n > 1;
}

// Checks the request, turns the field names into numbers and bit maps, appends the definition and
// builds its order at once. All name and field checks come before the append, so a refused request
// leaves the index list as it was.
void TEasyDataManager::InternalAddIndex(const std::string& name, const std::string& fieldList,
                                        const std::string& caseInsFields, const std::string& descFields, int options,
                                        bool deferSave) {
  Guard g(lock_);
  const std::string where = "Error in TEasyDataManager.InternalAddIndex - ";
  if (!active_) throw EEngineError(where + "table is not opened.");
  if (name.empty()) throw EEngineError(where + "name is empty.");
  size_t maxName = OldLayout() ? 20 : 255;
  if (name.size() > maxName) throw EEngineError(where + "name length > .253");
  std::vector<std::string> names = SplitFieldList(fieldList);
  if (names.empty()) throw EEngineError(where + "empty field name list");
  if (FindIndex(name) >= 0) throw EEngineError(where + "index " + Quoted(name) + " already exists!");
  std::vector<std::string> desc = SplitFieldList(descFields), cins = SplitFieldList(caseInsFields);
  auto named = [](const std::vector<std::string>& list, const std::string& n) {
    for (const auto& s : list)
      if (SameNameNoCase(s, n)) return true;
    return false;
  };
  TTableIndex ix;
  TIndexHeader& def = ix.Def;
  def.IndexName = name;
  // One bit per indexed field, rounded up to whole bytes: 8 names take 1 byte, 9 take 2.
  size_t maps = (names.size() + 7) / 8;
  def.AscendingMap.assign(maps, 0);
  def.CaseMap.assign(maps, 0);
  def.Descending = (options & ixDescending) ? 1 : 0;
  def.CaseInsensitive = (options & ixCaseInsensitive) ? 1 : 0;
  def.IndexOptions = uint8_t(options);
  for (size_t k = 0; k < names.size(); ++k) {
    // -1 stands for the identifier in a definition, so a name that is not found needs another
    // mark, -2, until the check below.
    int32_t f = -1;
    if (!SameNameNoCase(names[k], header_.IDFieldName)) {
      f = -2;
      for (size_t i = 0; i < fields_.size(); ++i)
        if (SameNameNoCase(fields_[i].Name, names[k])) f = int32_t(i);
      if (f == -2) throw ETblException(1067, "Cannot add index. Field '" + names[k] + "' not found");
      if (!IsIndexableType(fields_[size_t(f)].Type)) throw EEngineError(where + "unsupported field type!");
    }
    def.FieldNumbers.push_back(f);
    // A set bit means ascending, so only names in the descending list leave it clear. The bit
    // belongs to the position in the index, not to the field number: the eleventh name (k = 10) is
    // bit 2 of byte 1.
    if (!named(desc, names[k])) def.AscendingMap[k / 8] = uint8_t(def.AscendingMap[k / 8] | (1u << (k % 8)));
    // Only text fields get a case bit; another field named in the list is accepted and the wish
    // ignored.
    if (f >= 0 && IsStringType(fields_[size_t(f)].Type) && named(cins, names[k]))
      def.CaseMap[k / 8] = uint8_t(def.CaseMap[k / 8] | (1u << (k % 8)));
  }
  indexes_.push_back(std::move(ix));
  // The new index is the last one, so its number is IndexCount() - 1.
  BuildIndex(IndexCount() - 1, true);
  // An index whose name starts with "$" is temporary and left out of the file, so adding it gives
  // no reason to write. With deferSave the caller saves once after several changes.
  if (!deferSave && name[0] != '$' && !readOnly_) SaveIndexes();
}

// Makes an index that is not saved and returns its generated name, by which the caller finds or
// deletes it. This method takes the descending list before the case-insensitive one, while
// InternalAddIndex takes them the other way round.
std::string TEasyDataManager::CreateTemporaryIndex(const std::string& fields, const std::string& descFields,
                                                   const std::string& caseInsFields) {
  Guard g(lock_);
  std::string name;
  // Draws again until the name is free, since InternalAddIndex refuses a name already in use.
  do {
    name = "$_IDX_" + std::to_string(platform::RandomBelow(0x7FFFFFFF));
  } while (FindIndex(name) >= 0);
  InternalAddIndex(name, fields, caseInsFields, descFields, 0, true);
  return name;
}

void TEasyDataManager::DeleteIndex(const std::string& name, bool deferSave) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.DeleteIndex - table is not opened.");
  if (name.empty()) throw EEngineError("Error in TEasyDataManager.DeleteIndex - name is empty.");
  int32_t i = FindIndex(name);
  if (i < 0) throw EEngineError("Error in TEasyDataManager.DeleteIndex - index " + Quoted(name) + " doesn't exist!");
  // The only index is kept: every table needs an order to walk.
  if (IndexCount() == 1) throw EEngineError("TEasyDataManager.DeleteIndex - last index deleted!");
  // Read before the erase below, which destroys the definition.
  bool temporary = indexes_[size_t(i)].Def.IndexName[0] == '$';
  // Every later index moves down by one, so index numbers and order references obtained before
  // this call no longer hold.
  indexes_.erase(indexes_.begin() + i);
  if (!deferSave && !temporary && !readOnly_) SaveIndexes();
}

// Adds the "@" index of the identifier and, with perField, one "@" index per indexable field, plus
// a case-insensitive "@@" index for text. A text field Name gets "@Name" and "@@Name". Each is
// added with deferSave, so saving is left to the caller.
void TEasyDataManager::CreateAutomaticIndexes(bool perField) {
  InternalAddIndex("@" + header_.IDFieldName, header_.IDFieldName, "", "", ixUnique, true);
  if (!perField) return;
  for (const auto& f : fields_) {
    if (!IsIndexableType(f.Type)) continue;
    InternalAddIndex("@" + f.Name, f.Name, "", "", 0, true);
    if (IsStringType(f.Type)) InternalAddIndex("@@" + f.Name, f.Name, f.Name, "", ixCaseInsensitive, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Building and searching

void TEasyDataManager::ReportProgress(int stage, int percent) {
  if (OnBuildIndexesProgress) OnBuildIndexesProgress(stage, percent);
}

// Rewrites compact keys so that comparing their bytes gives the answer indexkey::Compare gives,
// when the index allows it: every field ascending, and each the identifier or a text field. The
// identifier becomes big-endian; a field's null byte becomes 0 for NULL (before every value) and 1
// otherwise, a NULL's slot all zeros; a text's bytes up to its end become their collation weights
// (with or without case, as the field compares) and the rest of the slot zeros. Weights are one
// byte each and only the end of a text weighs 0, so a text sorts right after its prefixes, as the
// collation has it. Answers false, leaving the keys alone, for any other index.
namespace {

bool ToByteOrderKeys(const TIndexHeader& def, const std::vector<TFieldInfo>& fields, uint8_t* keys, size_t count,
                     size_t keyLen) {
  // All tests come before the first key is changed, so a false answer leaves the keys fit for
  // indexkey::Compare. The zero byte must weigh 0 because zeros also fill the slots.
  if (def.Descending || collation::Weight(0) != 0 || collation::WeightNoCase(0) != 0) return false;
  for (int k = 0; k < def.FieldCount(); ++k) {
    const int32_t f = def.FieldNumbers[size_t(k)];
    if (!def.AscendingBit(k) || (f >= 0 && fields[size_t(f)].Type != ftString)) return false;
  }
  for (size_t r = 0; r < count; ++r) {
    uint8_t* key = keys + r * keyLen;
    for (int k = 0; k < def.FieldCount(); ++k) {
      const int32_t f = def.FieldNumbers[size_t(k)];
      if (f < 0) {
        // The whole number is loaded first, because the next lines write over the same four bytes.
        // With the highest byte in front, memcmp orders identifiers as unsigned numbers.
        const uint32_t id = byteorder::Load<uint32_t>(key);
        key[0] = uint8_t(id >> 24);
        key[1] = uint8_t(id >> 16);
        key[2] = uint8_t(id >> 8);
        key[3] = uint8_t(id);
        key += 4;
        continue;
      }
      const size_t size = size_t(fields[size_t(f)].Size);
      const bool null = key[0] != 0;
      // The flag changes meaning here: Extract writes 1 for NULL, but byte order needs the smaller
      // value for it, so NULL becomes 0 and a value 1.
      key[0] = null ? 0 : 1;
      uint8_t* slot = key + 1;
      size_t i = 0;
      if (!null) {
        // The same choice of case as in indexkey::Compare; the two must agree, or the sorted order
        // would not suit later searches.
        const bool noCase = def.CaseBit(k) || def.CaseInsensitive;
        for (; i < size && slot[i] != 0; ++i)
          slot[i] = uint8_t(noCase ? collation::WeightNoCase(slot[i]) : collation::Weight(slot[i]));
      }
      // Clears whatever lies behind the terminator, since such bytes would make equal texts differ
      // under memcmp. "ab" in a 5-byte slot becomes two weights and three zeros; for NULL, i is
      // still 0 and the whole slot is cleared.
      std::memset(slot + i, 0, size - i);
      key += 1 + size;
    }
  }
  return true;
}

}  // namespace

// Gives index i its order: nothing to do if built, else the order saved in the file if it can be
// used, else a sort of keys read from all records. An index number out of range throws from at().
void TEasyDataManager::BuildIndex(int32_t i, bool showProgress) {
  Guard g(lock_);
  TTableIndex& ix = indexes_.at(size_t(i));
  if (ix.Built) return;
  // LoadStoredOrder forgets the file position whatever happens, and leaves Built false when the
  // saved order does not fit, so control then falls through to the sort.
  if (ix.StoredAt >= 0) {
    LoadStoredOrder(i);
    if (ix.Built) return;
  }
  bool report = showProgress && !rebuildingAll_;
  if (report) ReportProgress(0, 0);
  int32_t n = header_.RecordCount;
  size_t keyLen = indexkey::KeyLength(ix.Def, fields_);
  std::vector<uint8_t> keys(size_t(n) * keyLen);
  // Every record is read once, in runs of consecutive records, and only its key is kept.
  const int32_t chunk = std::max<int32_t>(1, int32_t(std::min<int64_t>(4096, (1 << 20) / recordSize_ + 1)));
  // Room for one run of records: about 1 MB, but at most 4096 records and at least one. With
  // 1000-byte records a run is 1048576 / 1000 + 1 = 1049 records; with 100-byte records the limit
  // of 4096 applies.
  std::vector<uint8_t> buf(size_t(chunk) * size_t(recordSize_));
  for (int32_t first = 0; first < n; first += chunk) {
    int32_t count = std::min(chunk, n - first);
    LoadRecordsFromFile(first, count, buf.data());
    for (int32_t r = 0; r < count; ++r)
      indexkey::Extract(ix.Def, fields_, dataSize_, buf.data() + size_t(r) * size_t(recordSize_),
                        keys.data() + size_t(first + r) * keyLen);
  }
  ix.Order.resize(size_t(n));
  // The sort moves record numbers, not keys: key r stays at r * keyLen, where the comparisons look
  // it up.
  for (int32_t r = 0; r < n; ++r) ix.Order[size_t(r)] = r;
  const TIndexHeader& def = ix.Def;
  // Once converted, the keys may only be compared with memcmp: their null bytes are inverted and
  // texts replaced by weights, which indexkey::Compare would misread.
  if (ToByteOrderKeys(def, fields_, keys.data(), size_t(n), keyLen)) {
    std::sort(ix.Order.begin(), ix.Order.end(), [&](int32_t a, int32_t b) {
      return std::memcmp(keys.data() + size_t(a) * keyLen, keys.data() + size_t(b) * keyLen, keyLen) < 0;
    });
  } else {
    std::sort(ix.Order.begin(), ix.Order.end(), [&](int32_t a, int32_t b) {
      return indexkey::Compare(def, fields_, keys.data() + size_t(a) * keyLen, keys.data() + size_t(b) * keyLen) < 0;
    });
  }
  // Set only after the sort, so an exception while reading or sorting leaves the index marked as
  // not built and the next use tries again.
  ix.Built = true;
  ++stats_.IndexBuilds;
  if (report) ReportProgress(1, 100);
}

// Sorts every index anew from the records. The flag rebuildingAll_ holds back the progress reports
// of the single builds and is reset on an exception too.
void TEasyDataManager::RebuildAllIndexes() {
  Guard g(lock_);
  rebuildingAll_ = true;
  // All indexes are marked first. Clearing StoredAt makes BuildIndex sort instead of reading the
  // order from the file.
  for (auto& ix : indexes_) {
    ix.Built = false;
    ix.StoredAt = -1;
  }
  try {
    for (int32_t i = 0; i < IndexCount(); ++i) BuildIndex(i, false);
  } catch (...) {
    rebuildingAll_ = false;
    throw;
  }
  rebuildingAll_ = false;
}

void TEasyDataManager::EnsureIndexesBuilt() {
  Guard g(lock_);
  for (int32_t i = 0; i < IndexCount(); ++i)
    if (!indexes_[size_t(i)].Built) BuildIndex(i, true);
}

// Returns the record numbers in index order, building them on first use. The result is a reference
// into the index list: adding, deleting or changing indexes can invalidate it, and the lock taken
// here is released on return.
const std::vector<int32_t>& TEasyDataManager::IndexOrder(int32_t i) {
  Guard g(lock_);
  if (!indexes_.at(size_t(i)).Built) BuildIndex(i, true);
  return indexes_[size_t(i)].Order;
}

// Takes two whole records, not keys, and compares them as the index sorts them. It needs only the
// definition, so the index need not be built.
int TEasyDataManager::CompareKeys(int32_t i, const uint8_t* a, const uint8_t* b) const {
  const TIndexHeader& def = indexes_.at(size_t(i)).Def;
  size_t keyLen = indexkey::KeyLength(def, fields_);
  std::vector<uint8_t> ka(keyLen), kb(keyLen);
  indexkey::Extract(def, fields_, dataSize_, a, ka.data());
  indexkey::Extract(def, fields_, dataSize_, b, kb.data());
  return indexkey::Compare(def, fields_, ka.data(), kb.data());
}

// Finds where a record not yet in the order belongs. With keys 3, 5, 5, 8 a new 5 gets position 3,
// behind its equals, and a new 9 gets position 4, the end.
int32_t TEasyDataManager::FindInsertPosition(int32_t i, const uint8_t* buffer) {
  Guard g(lock_);
  const auto& order = IndexOrder(i);
  const TIndexHeader& def = indexes_[size_t(i)].Def;
  size_t keyLen = indexkey::KeyLength(def, fields_);
  std::vector<uint8_t> key(keyLen), probe(keyLen);
  indexkey::Extract(def, fields_, dataSize_, buffer, key.data());
  // After the last entry whose key is not above the new key.
  size_t lo = 0, hi = order.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    // The tested record's key is extracted in the same layout as the new one, so indexkey::Compare
    // applies the same null, case and direction rules as the sort did.
    indexkey::Extract(def, fields_, dataSize_, RecordInPlace(order[mid]), probe.data());
    if (indexkey::Compare(def, fields_, probe.data(), key.data()) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return int32_t(lo);
}

// Gives the position of a record in the order, or -1. A binary search on the record's key finds
// the start of its equals, then the neighbours are searched for the number itself. The key is read
// from the record as it is now, so the order must still match that content.
int32_t TEasyDataManager::FindRecordInIndex(int32_t i, int32_t recNo) {
  Guard g(lock_);
  const auto& order = IndexOrder(i);
  if (order.empty() || recNo < 0 || recNo >= header_.RecordCount) return -1;
  const TIndexHeader& def = indexes_[size_t(i)].Def;
  size_t keyLen = indexkey::KeyLength(def, fields_);
  std::vector<uint8_t> key(keyLen), probe(keyLen);
  indexkey::Extract(def, fields_, dataSize_, RecordInPlace(recNo), key.data());
  size_t lo = 0, hi = order.size();
  while (lo < hi) {  // first entry whose key is not below
    size_t mid = lo + (hi - lo) / 2;
    indexkey::Extract(def, fields_, dataSize_, RecordInPlace(order[mid]), probe.data());
    if (indexkey::Compare(def, fields_, probe.data(), key.data()) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo equals the size when every key is below, so it is pulled back to the last entry to have a
  // valid place to start from.
  int64_t at = int64_t(std::min(lo, order.size() - 1));
  if (order[size_t(at)] == recNo) return int32_t(at);
  // Equal keys have no order among themselves: look left and right alternately.
  for (int64_t step = 1;; ++step) {
    // Stays false once both sides have run past the ends of the order, which ends the otherwise
    // endless loop. With many equal keys this search can visit the whole order.
    bool inside = false;
    if (at + step < int64_t(order.size())) {
      inside = true;
      if (order[size_t(at + step)] == recNo) return int32_t(at + step);
    }
    if (at - step >= 0) {
      inside = true;
      if (order[size_t(at - step)] == recNo) return int32_t(at - step);
    }
    if (!inside) return -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Maintenance

void TEasyDataManager::NoteChangeForBurst() {
  uint64_t now = platform::TickCountMs();
  // A change less than 1000 ms after the one before continues the burst; a longer pause starts
  // again at 0. A last tick of 0 means there was no change yet.
  if (lastChangeTick_ != 0 && now - lastChangeTick_ < 1000)
    ++burstCount_;
  else
    burstCount_ = 0;
  lastChangeTick_ = now;
}

// Returns the built indexes a change must update, and counts the change for the burst. With 10
// records or fewer and a burst count above 100, the indexes other than the current one lose their
// order. The first change of a burst counts 0, so this begins with the 102nd.
std::vector<int32_t> TEasyDataManager::MaintainedIndexes(int32_t currentIndex) {
  NoteChangeForBurst();
  // Small tables changed in a burst keep only the current index up to date; the others are
  // rebuilt when next needed.
  bool all = header_.RecordCount > 10 || burstCount_ <= 100;
  std::vector<int32_t> out;
  for (int32_t i = 0; i < IndexCount(); ++i) {
    TTableIndex& ix = indexes_[size_t(i)];
    if (!all && i != currentIndex) {
      ix.Built = false;
      // The saved order must be forgotten along with the one in memory, or the next build could
      // take it from the file without the current change.
      ix.StoredAt = -1;
      ix.Order.clear();
      continue;
    }
    // An index that is not built has no order to update and is left to be built on use.
    if (ix.Built) out.push_back(i);
  }
  return out;
}

// Enters a new record into each maintained order and reports its place in the current index
// through position. The caller passes position as a negative number: the fallback at the end runs
// only if it is still negative.
void TEasyDataManager::InsertIntoIndexes(int32_t recNo, const uint8_t* buffer, int32_t currentIndex,
                                         int32_t& position) {
  std::vector<int32_t> maintained = MaintainedIndexes(currentIndex);
  for (int32_t i : maintained) {
    int32_t pos = FindInsertPosition(i, buffer);
    auto& order = indexes_[size_t(i)].Order;
    // The position was found while the order did not yet hold the record, so the insert keeps the
    // order sorted. Everything behind it moves by one.
    order.insert(order.begin() + pos, recNo);
    if (i == currentIndex) position = pos;
  }
  // Reached when the current index was not among the maintained ones. The range check also lets a
  // caller pass -1 for no current index.
  if (position < 0 && currentIndex >= 0 && currentIndex < IndexCount()) {
    IndexOrder(currentIndex);  // an unbuilt index is built with the new record in it
    position = FindRecordInIndex(currentIndex, recNo);
  }
}

// ---------------------------------------------------------------------------------------------
// The ".idx" file

void TEasyDataManager::SaveIndexes() {
  Guard g(lock_);
  if (!active_ || readOnly_) return;
  bool old = OldLayout();
  int nameWidth = old ? TIndexHeader::kOldNameWidth : TIndexHeader::kNameWidth;
  // The small margin keeps a version stored as 2.2 from counting as a later one through rounding.
  bool withOptions = header_.Version > 2.2 + 1e-9;
  ReadSavedOrders();  // before the file is written over
  std::vector<int32_t> saved;
  for (int32_t i = 0; i < IndexCount(); ++i)
    if (indexes_[size_t(i)].Def.IndexName[0] != '$') saved.push_back(i);
  // The file is the prologue (change count at 0, number of indexes at 4, version at 8), then all
  // definitions, then the orders in the same sequence with 4 bytes per record. LoadIndexes
  // computes the places of the orders from this layout. An empty table has no orders.
  std::vector<uint8_t> out(TIndexHeader::kPrologueLength);
  PutI32(out.data(), header_.ChangeCount);
  PutI32(out.data() + 4, int32_t(saved.size()));
  PutF64(out.data() + 8, header_.Version);
  for (int32_t i : saved) indexes_[size_t(i)].Def.Encode(out, nameWidth, withOptions);
  if (header_.RecordCount > 0) {
    // The final size is worked out in 64 bits before the orders are added: 3 indexes of 1000
    // records add 12000 bytes.
    CheckFileLimit(int64_t(out.size()) + int64_t(saved.size()) * header_.RecordCount * 4, "SaveIndexes");
    for (int32_t i : saved) {
      // Builds the order if it is missing, so each saved index contributes one number per record.
      const auto& order = IndexOrder(i);
      size_t at = out.size();
      out.resize(at + order.size() * 4);
      for (size_t k = 0; k < order.size(); ++k) PutI32(out.data() + at + 4 * k, order[k]);
    }
  }
  TWriteGroup group(store_);
  WriteAt(idx_.get(), 0, out.data(), int64_t(out.size()), "SaveIndexes");
  // A shorter file than the last one would otherwise keep the old tail behind the new content.
  if (idx_->GetSize() != int32_t(out.size())) idx_->SetSize(int32_t(out.size()));
  idx_->Flush();
  group.Commit();
  // Noted last, so a failed write does not leave the indexes recorded as saved for this change
  // count.
  savedIndexChangeCount_ = header_.ChangeCount;
}

void TEasyDataManager::LoadIndexes() {
  Guard g(lock_);
  indexes_.clear();
  int64_t size = idx_->GetSize();
  // A file too short for the prologue is treated like one that lists no indexes.
  bool empty = size < TIndexHeader::kPrologueLength;
  bool damaged = false;
  int atNames = 0;
  std::vector<uint8_t> file;
  int32_t savedChangeCount = 0, count = 0;
  bool old = OldLayout();
  int nameWidth = old ? TIndexHeader::kOldNameWidth : TIndexHeader::kNameWidth;
  if (!empty) {
    // The orders are read when each index is first used (LoadStoredOrder), so only the prologue
    // and the definitions are read here: first as much as definitions of a few fields take, the
    // whole file when they turn out longer.
    uint8_t prologue[TIndexHeader::kPrologueLength];
    ReadAt(idx_.get(), 0, prologue, TIndexHeader::kPrologueLength, "LoadIndexes");
    savedChangeCount = GetI32(prologue);
    count = GetI32(prologue + 4);
    empty = count <= 0;
    if (!empty) {
      // A first guess of the name width plus 68 bytes per definition; the next line limits it to
      // the file's real size.
      const int64_t guess = TIndexHeader::kPrologueLength + int64_t(count) * (nameWidth + 4 + 64);
      file.resize(size_t(std::min(size, guess)));
      ReadAt(idx_.get(), 0, file.data(), int64_t(file.size()), "LoadIndexes");
    }
  }
  size_t pos = TIndexHeader::kPrologueLength;
  if (!empty) {
    bool withOptions = header_.Version > 2.2 + 1e-9;
    int64_t maxFields = (int64_t(FieldCount()) + 1) * (int64_t(FieldCount()) + 1) * 10;
    for (int32_t s = 0; s < count && !damaged; ++s) {
      TTableIndex ix;
      if (!ix.Def.Decode(file.data(), file.size(), pos, nameWidth, withOptions, maxFields)) {
        // A second failure cannot come back here: the buffer then holds the whole file, so the
        // definition counts as damaged. What was decoded so far is dropped, and s = -1 lets the
        // loop's increment start again at index 0.
        if (int64_t(file.size()) < size) {
          // Perhaps only cut short by the partial read: decode again from the whole file.
          file.resize(size_t(size));
          ReadAt(idx_.get(), 0, file.data(), size, "LoadIndexes");
          indexes_.clear();
          atNames = 0;
          pos = TIndexHeader::kPrologueLength;
          s = -1;
          continue;
        }
        damaged = true;
        break;
      }
      // -1 is the identifier; any other number must name an existing field of an indexable type,
      // since later code uses it to index fields_ without a check.
      for (int32_t f : ix.Def.FieldNumbers)
        if (f < -1 || f >= FieldCount() || (f >= 0 && !IsIndexableType(fields_[size_t(f)].Type))) damaged = true;
      // Counted so that, if the file proves damaged, it is known whether there were automatic
      // indexes beyond the identifier's.
      if (ix.Def.IndexName[0] == '@') ++atNames;
      indexes_.push_back(std::move(ix));
    }
    if (!damaged) {
      int32_t n = header_.RecordCount;
      // The orders are used only if the file was saved at the table's present change count and is
      // long enough for all of them: 3 indexes of 1000 records need 12000 bytes behind the
      // definitions. Otherwise the definitions are kept and every order is sorted anew.
      bool current = savedChangeCount == header_.ChangeCount;
      bool complete = uint64_t(size - int64_t(pos)) >= uint64_t(count) * uint64_t(n) * 4;
      for (auto& ix : indexes_) {
        ix.Built = false;
        // With no records an empty order is already complete.
        if (n == 0) {
          ix.Built = true;
          continue;
        }
        if (!current || !complete) continue;
        // Only the place is noted; the numbers are read when the index is first used. Each order
        // takes 4 bytes per record, so the next begins right behind it.
        ix.StoredAt = int64_t(pos);
        pos += 4 * size_t(n);
      }
      // Kept so that LoadStoredOrder can tell whether the number of records has changed since.
      storedOrderCount_ = n;
      if (!current || !complete) RebuildAllIndexes();
      for (int32_t i = 0; i < IndexCount(); ++i)
        if (!indexes_[size_t(i)].Built && indexes_[size_t(i)].StoredAt < 0) BuildIndex(i, true);
      // -1 records that the orders in memory do not come from the file.
      savedIndexChangeCount_ = current && complete ? savedChangeCount : -1;
      return;
    }
  }
  // An empty or damaged file: the automatic indexes again, rebuilt and saved.
  indexes_.clear();
  // The partly decoded definitions are cleared first, as their names would collide with the new
  // ones. The fields get indexes again only if more than one "@" name was read before the damage;
  // an empty file gives the identifier's index alone.
  CreateAutomaticIndexes(damaged && atNames > 1);
  savedIndexChangeCount_ = -1;
  if (!readOnly_) SaveIndexes();
}

void TEasyDataManager::ReadSavedOrders() {
  // Brings into memory each order that so far exists only in the file. An index without a saved
  // place is passed over here.
  for (int32_t i = 0; i < IndexCount(); ++i)
    if (indexes_[size_t(i)].StoredAt >= 0) BuildIndex(i, true);
}

void TEasyDataManager::LoadStoredOrder(int32_t i) {
  TTableIndex& ix = indexes_[size_t(i)];
  const int64_t at = ix.StoredAt;
  // Cleared before anything can fail, so the saved order is tried once and BuildIndex sorts from
  // the records after that.
  ix.StoredAt = -1;
  const int32_t n = header_.RecordCount;
  if (at < 0 || n != storedOrderCount_) return;  // no longer the table it was saved for: sorted anew
  // The stored numbers are read straight into the order and turned into numbers in place (no
  // second copy of an order of the whole table).
  ix.Order.resize(size_t(n));
  try {
    ReadAt(idx_.get(), at, ix.Order.data(), int64_t(n) * 4, "LoadIndexes");
  } catch (...) {
    // Swapping with an empty vector also gives back the memory, which clear() would not do.
    std::vector<int32_t>().swap(ix.Order);
    throw;
  }
  // Each number must lie in 0..n-1 and appear once; n such numbers cover every record. With n = 3
  // the order 0, 2, 2 is refused at its third entry. A bad number would otherwise lead to reads of
  // records that do not exist.
  std::vector<uint8_t> seen(size_t(n), 0);
  bool valid = true;
  for (int32_t k = 0; k < n && valid; ++k) {
    int32_t& slot = ix.Order[size_t(k)];
    // The raw bytes are read from the slot before the converted number is written back into it.
    const int32_t r = GetI32(reinterpret_cast<const uint8_t*>(&slot));
    valid = r >= 0 && r < n && !seen[size_t(r)];
    if (valid) {
      seen[size_t(r)] = 1;
      slot = r;
    }
  }
  ix.Built = valid;  // an order that is not a permutation is sorted anew
}

// ---------------------------------------------------------------------------------------------
// GetMatchedRecordsArray

int TEasyDataManager::CompareValue(int32_t fieldNo, bool caseInsensitive, const uint8_t* a, const uint8_t* b) const {
  // Takes two whole record buffers. Identifiers compare as unsigned numbers and NULL sorts below
  // every value, as in indexkey::Compare; a search would go astray in the index order if these
  // rules differed.
  if (fieldNo < 0) return Three(uint32_t(GetRecordID(a)), uint32_t(GetRecordID(b)));
  bool na = IsFieldNull(a, fieldNo), nb = IsFieldNull(b, fieldNo);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  return indexkey::CompareSlot(fields_[size_t(fieldNo)], caseInsensitive, FieldData(a, fieldNo), FieldData(b, fieldNo));
}

int TEasyDataManager::CompareFieldToValue(int32_t fieldNo, bool caseInsensitive, bool partial, const uint8_t* rec,
                                          const uint8_t* value) const {
  // A partial match makes sense only for two texts that are not NULL; everything else is compared
  // whole.
  if (!partial || fieldNo < 0 || IsFieldNull(rec, fieldNo) || IsFieldNull(value, fieldNo))
    return CompareValue(fieldNo, caseInsensitive, rec, value);
  const TFieldInfo& f = fields_[size_t(fieldNo)];
  if (f.Type == ftString) {
    auto x = TextOf(FieldData(rec, fieldNo), f.Size), y = TextOf(FieldData(value, fieldNo), f.Size);
    // Only as many characters as the value has are compared, so the value "ab" equals "abc" and
    // "abd". Texts with the same beginning stand together in the index, so the matches still form
    // one run.
    return collation::CompareN(x, y, y.size(), caseInsensitive);
  }
  if (f.Type == ftWideString) {
    auto x = WideOf(FieldData(rec, fieldNo), f.Size), y = WideOf(FieldData(value, fieldNo), f.Size);
    return collation::CompareWideN(x, y, y.size(), caseInsensitive);
  }
  return CompareValue(fieldNo, caseInsensitive, rec, value);
}

// Counts the records whose field satisfies op against the value and, if records is not null,
// appends their numbers. The value is passed as a whole record buffer holding it in the field's
// place. This method chooses or creates an index and leaves the search to
// GetMatchedRecordsArrayInIndex.
int32_t TEasyDataManager::GetMatchedRecordsArray(int32_t fieldNo, TIndexCompareOp op, const uint8_t* valueBuffer,
                                                 bool partial, bool caseInsensitive, std::vector<int32_t>* records) {
  Guard g(lock_);
  if (!active_) throw EEngineError("Error in TEasyDataManager.GetMatchedRecordsArray - table is not opened.");
  if (fieldNo < -1 || fieldNo >= FieldCount())
    throw EEngineError("Error in TEasyDataManager.GetMatchedRecordsArray - invalid field number " +
                       std::to_string(fieldNo) + ".");
  bool text = fieldNo >= 0 && IsStringType(fields_[size_t(fieldNo)].Type);
  if (fieldNo >= 0 && !IsIndexableType(fields_[size_t(fieldNo)].Type))
    throw EEngineError("Error in TEasyDataManager.GetMatchedRecordsArray - unsupported field type!");
  int32_t use = -1;
  for (int32_t i = 0; i < IndexCount() && use < 0; ++i) {
    const TIndexHeader& d = indexes_[size_t(i)].Def;
    // Only the first indexed field matters: an index with more fields is still sorted by its
    // first. It must be ascending because the searches take smaller values to come first.
    if (d.FieldNumbers[0] != fieldNo || !d.AscendingBit(0) || d.Descending) continue;
    // For text the index must treat case as the comparison does, or equal values might not stand
    // together.
    if (text && (d.CaseBit(0) || d.CaseInsensitive) != caseInsensitive) continue;
    use = i;
  }
  if (use < 0) {
    std::string name = fieldNo < 0 ? header_.IDFieldName : fields_[size_t(fieldNo)].Name;
    // The temporary index is not deleted here, so a later call with the same field and case finds
    // it in the loop above.
    use = FindIndex(CreateTemporaryIndex(name, "", text && caseInsensitive ? name : ""));
  }
  return GetMatchedRecordsArrayInIndex(use, op, valueBuffer, partial, caseInsensitive, records);
}

// The first position of an identifier order whose identifier is >= (strict: >) id. Identifiers
// are mostly given one after another, so the position is guessed from the identifiers at the ends
// of the part still open (a step or two in place of a binary search that reads a record from
// another part of the table at each step); after two guesses in a row that did not halve the part
// a halving step follows, so no search takes more than about three times the steps of a binary
// search.
size_t TEasyDataManager::IdentifierBound(const std::vector<int32_t>& order, uint32_t id, bool strict) {
  const size_t n = order.size();
  auto idAt = [&](size_t pos) { return uint32_t(GetRecordID(RecordInPlace(order[pos]))); };
  auto past = [&](uint32_t v) { return strict ? v > id : v >= id; };
  if (n == 0) return 0;
  uint32_t below = idAt(0);
  if (past(below)) return 0;
  uint32_t above = idAt(n - 1);
  if (!past(above)) return n;
  // The answer is in [lo, hi]: position lo - 1 is not past id (its identifier is below), hi is
  // (above), so below < above.
  const double wanted = double(id) + (strict ? 1.0 : 0.0);
  // Both ends have been read: position 0 is not past id and position n - 1 is, so the answer lies
  // from 1 to n - 1.
  size_t lo = 1, hi = n - 1;
  int slow = 0;  // guesses in a row that did not halve the part
  while (lo < hi) {
    size_t mid;
    if (slow >= 2) {
      mid = lo + (hi - lo) / 2;
    } else {
      // Assumes identifiers grow evenly between the two known ones. With 1 to 1000 in order and id
      // 500, share is 499 / 999 and the guess 499.5, so position 499 is read first. It holds 500
      // and becomes hi; the next guess, limited to 498, finds 499, and the search ends at 499.
      const double share = (wanted - double(below)) / (double(above) - double(below));
      const double guess = double(lo - 1) + share * double(hi - lo + 1) + 0.5;  // rounded
      // The guess is held within lo to hi - 1, so each step shrinks the open part and the loop
      // ends.
      mid = guess <= double(lo) ? lo : guess >= double(hi - 1) ? hi - 1 : size_t(guess);
    }
    const size_t before = hi - lo;
    const uint32_t v = idAt(mid);
    if (past(v)) {
      // Each bound moves together with its identifier, because the next guess needs the values at
      // both ends.
      hi = mid;
      above = v;
    } else {
      lo = mid + 1;
      below = v;
    }
    // Counts a guess that left more than half of the part open. A halving step leaves no more than
    // half, which sets the count back to 0 and allows guessing again.
    slow = (hi - lo) * 2 > before ? slow + 1 : 0;
  }
  return lo;
}

int32_t TEasyDataManager::GetMatchedRecordsArrayInIndex(int32_t indexNo, TIndexCompareOp op,
                                                        const uint8_t* valueBuffer, bool partial, bool caseInsensitive,
                                                        std::vector<int32_t>* records) {
  Guard g(lock_);
  const TIndexHeader& d = indexes_.at(size_t(indexNo)).Def;
  int32_t f = d.FieldNumbers[0];
  bool text = f >= 0 && IsStringType(fields_[size_t(f)].Type);
  // A caller may name any index, so its fitness is checked here too; the searches below rely on an
  // ascending first field and matching case.
  if (!d.AscendingBit(0) || d.Descending || (text && (d.CaseBit(0) || d.CaseInsensitive) != caseInsensitive))
    throw EEngineError("Error in TEasyDataManager.GetMatchedRecordsArray - index " + Quoted(d.IndexName) +
                       " does not fit the comparison.");
  const auto& order = IndexOrder(indexNo);
  // Keys are compared on the records in place in the record cache, without copying them.
  auto cmpAt = [&](size_t pos) {
    return CompareFieldToValue(f, caseInsensitive, partial, RecordInPlace(order[pos]), valueBuffer);
  };
  auto bound = [&](bool strict) {  // first position whose value is >= (strict: >) the value
    if (f < 0) return IdentifierBound(order, uint32_t(GetRecordID(valueBuffer)), strict);
    size_t lo = 0, hi = order.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      int c = cmpAt(mid);
      // Moves right past smaller values and, when strict, past equal ones too. For 2, 4, 4, 7 and
      // the value 4 the non-strict bound is 1.
      if (c < 0 || (strict && c == 0))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const size_t n = order.size();
  const size_t lower = bound(false);
  // The end of the run of equal keys: a few steps from its start (keys are mostly unique), else
  // a binary search over the rest.
  size_t upper = lower;
  for (int step = 0; step < 4 && upper < n && cmpAt(upper) == 0; ++step) ++upper;
  // Four steps that all matched may have stopped inside a longer run, so the rest is searched by
  // halving. With fewer than four matches the end is already found.
  if (upper < n && upper - lower == 4) {
    size_t lo = upper, hi = n;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (cmpAt(mid) <= 0) lo = mid + 1;
      else hi = mid;
    }
    upper = lo;
  }
  // At most two ranges of the order (not equal: both sides); an unused one is empty.
  std::pair<size_t, size_t> ranges[2] = {{0, 0}, {0, 0}};
  // For 2, 4, 4, 7 and the value 4, lower is 1 and upper 3: equal takes positions 1 and 2, not
  // equal takes 0 and 3, less or equal takes 0 to 2. NULLs sort below every value, so records with
  // NULL are counted for less and not equal when the value itself is not NULL.
  switch (op) {
    case icoEqual: ranges[0] = {lower, upper}; break;
    case icoNotEqual: ranges[0] = {0, lower}, ranges[1] = {upper, n}; break;
    case icoLess: ranges[0] = {0, lower}; break;
    case icoLessEqual: ranges[0] = {0, upper}; break;
    case icoGreater: ranges[0] = {upper, n}; break;
    case icoGreaterEqual: ranges[0] = {lower, n}; break;
  }
  int32_t count = 0;
  // Numbers are appended in index order and what records already holds is kept. The returned count
  // covers this call alone.
  for (auto [b, e] : ranges) {
    count += int32_t(e - b);
    if (records) records->insert(records->end(), order.begin() + long(b), order.begin() + long(e));
  }
  return count;
}
