// The record-cursor framework on which the engine's datasets rest: typed values, field and index
// definitions, parameters, field objects, the dataset base class with its states, navigation,
// editing, bookmarks and events, and the data sources and data links through which grids, text
// panes and detail datasets follow a dataset.
//
// A concrete dataset supplies the records through the protected protocol of TDataSet (open, fetch
// by mode, init, post, delete, bookmarks). The framework keeps one active record buffer, the state
// machine, the field objects and the notifications. What stays true of it:
//  - every public operation leaves the dataset in a defined state; a failing Post or Delete leaves
//    the dataset in its edit or insert state;
//  - data links hear of every change of activity, record, position, layout and state, except while
//    controls are disabled; enabling them again sends one catch-up notification;
//  - field names compare without regard to case;
//  - an empty text written to a text field is stored as NULL.
//
// Pure C++ (no Qt); text is 8-bit Windows-1252 like everywhere in the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/tables/ETblSearch.h"
#include "engine/tables/ETblTableFormat.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

// ---------------------------------------------------------------------------------------------
// Typed values

// Variant type codes, numbered like the platform's variants (Locate reports unsupported ones by
// their number).
enum TVarType : int {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varBoolean = 11,
  varInt64 = 20,
  varString = 256,
  varArray = 0x2000,
};

// A value with a type: unassigned (empty), NULL, an integer, a floating-point number, a date-time
// (day number from 30 December 1899 with the time as fraction), a Boolean, a text or an array.
class TVariant {
 public:
  TVariant() = default;  // unassigned
  TVariant(int value) : type_(varInteger), int_(value) {}
  TVariant(int64_t value) : type_(varInt64), int_(value) {}
  TVariant(double value) : type_(varDouble), float_(value) {}
  TVariant(bool value) : type_(varBoolean), int_(value ? 1 : 0) {}
  TVariant(const char* value) : type_(varString), text_(value) {}
  TVariant(std::string value) : type_(varString), text_(std::move(value)) {}

  static TVariant Null();
  static TVariant Date(double dayNumber);
  static TVariant Currency(double value);
  static TVariant Array(std::vector<TVariant> items);
  // A value of the given type code made from a raw code (for tests of unsupported types).
  static TVariant OfType(int typeCode);

  int Type() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsNullOrEmpty() const { return type_ == varEmpty || type_ == varNull; }
  bool IsArray() const { return type_ == varArray; }
  bool IsText() const { return type_ == varString; }
  bool IsNumeric() const;  // integer, floating-point, currency or date kinds

  // Conversions; NULL and empty convert to 0, false and "". A text that is not a number raises
  // EEngineError.
  int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  std::string AsString() const;
  // AsString, taking a text out of the value (which is left empty text) instead of copying it.
  std::string TakeString();

  const std::vector<TVariant>& Items() const { return items_; }

  // Same type family and value (texts byte for byte; numbers by value).
  bool operator==(const TVariant& other) const;
  bool operator!=(const TVariant& other) const { return !(*this == other); }

 private:
  int type_ = varEmpty;
  int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<TVariant> items_;
};

// Text forms shared by fields and keys, under the system's one set of formats
// (engine/platform/FormatSettings.h).
std::string FloatToText(double value);
bool TextToFloat(const std::string& text, double& value);
std::string DateToText(double dayNumber);
std::string TimeToText(double dayNumber);
std::string DateTimeToText(double dayNumber);
bool TextToDateTime(const std::string& text, double& dayNumber);
// Day number of a calendar date and back.
double EncodeDate(int year, int month, int day);
void DecodeDate(double dayNumber, int& year, int& month, int& day);
double EncodeTime(int hour, int minute, int second, int millisecond = 0);

// Case-insensitive comparison of names (fields, tables, indexes), Windows-1252 aware.
bool SameName(const std::string& a, const std::string& b);
// Splits a field list at "," and ";" (a run of separators counts as one) and trims each name.
std::vector<std::string> SplitFieldList(const std::string& list);

// ---------------------------------------------------------------------------------------------
// Codes and option sets

// Field type codes: the codes of the stored field headers, and two the dataset layer adds.
enum TFieldType : int {
  ftUnknown = 0,
  ftString = tblformat::ftString,
  ftSmallint = tblformat::ftSmallint,
  ftInteger = tblformat::ftInteger,
  ftWord = tblformat::ftWord,
  ftBoolean = tblformat::ftBoolean,
  ftFloat = tblformat::ftFloat,
  ftCurrency = tblformat::ftCurrency,
  ftBCD = tblformat::ftBCD,
  ftDate = tblformat::ftDate,
  ftTime = tblformat::ftTime,
  ftDateTime = tblformat::ftDateTime,
  ftBytes = tblformat::ftBytes,
  ftVarBytes = 13,
  ftAutoInc = tblformat::ftAutoInc,
  ftBlob = tblformat::ftBlob,
  ftMemo = tblformat::ftMemo,
  ftGraphic = tblformat::ftGraphic,
  ftFmtMemo = tblformat::ftFmtMemo,
  ftWideString = tblformat::ftWideString,
  ftLargeint = tblformat::ftLargeint,
};

bool IsBlobType(TFieldType type);     // Blob, Memo, Graphic, FmtMemo
bool IsTextType(TFieldType type);     // String, WideString, Memo, FmtMemo
bool IsIntegerType(TFieldType type);  // SmallInt, Integer, Word, AutoInc, LargeInt
bool IsFloatType(TFieldType type);    // Float, Currency, BCD
bool IsDateType(TFieldType type);     // Date, Time, DateTime
const char* FieldTypeName(TFieldType type);

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TDataAction { daFail, daAbort, daRetry };
enum TBlobStreamMode { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

// Notifications a dataset sends to its data sources and their links.
enum TDataEvent {
  deFieldChange,       // info: the field
  deRecordChange,      // the current record's values changed as a whole
  deDataSetChange,     // records or their order changed (open, refresh, post, delete)
  deDataSetScroll,     // the cursor moved
  deLayoutChange,      // fields or activity changed
  deUpdateRecord,      // controls should write pending input into the fields
  deUpdateState,       // the state changed (browse, edit, insert, inactive)
  deCheckBrowseMode,   // the dataset is about to post, scroll or refresh
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deDisabledStateChange,
};

// Small sets of options as bit masks.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;
// TFilterOption / TFilterOptions (foCaseInsensitive, foNoPartialCompare) come from the filter
// language, engine/tables/ETblSearch.h.
enum TIndexOption : unsigned {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
  ixExpression = 16,
  ixNonMaintained = 32,
};
using TIndexOptions = unsigned;

// A bookmark holds the row identifier of a record; an empty one marks no record.
using TBookmark = std::optional<int64_t>;

// ---------------------------------------------------------------------------------------------
// Lists of text lines (statement text, names)

class TStringList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  void Add(const std::string& line);
  void Clear();
  // All lines, each followed by CR LF (the last one too, as the platform's lists do).
  std::string Text() const;
  // Replaces the lines by the text split at CR LF, LF or CR.
  void SetText(const std::string& text);
  const std::vector<std::string>& Lines() const { return lines_; }
  // Called after every change.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> lines_;
};

// ---------------------------------------------------------------------------------------------
// Definitions

class TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(std::string name, TFieldType type, int size = 0, bool required = false)
      : Name(std::move(name)), DataType(type), Size(size), Required(required) {}
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;           // text fields: characters without terminator; bytes fields: bytes
  bool Required = false;
  int Precision = 0;
  int FieldNo = 0;        // 1-based, set by TFieldDefs::Add
  bool InternalCalcField = false;
};

class TFieldDefs {
 public:
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  TFieldDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TFieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;  // -1 when absent; names without regard to case
  const TFieldDef* Find(const std::string& name) const;

 private:
  std::vector<TFieldDef> defs_;
};

class TIndexDef {
 public:
  std::string Name;
  std::string Fields;             // ";"-separated
  TIndexOptions Options = 0;
  std::string DescFields;         // fields ordered descending
  std::string CaseInsFields;      // fields compared without regard to case
};

class TIndexDefs {
 public:
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  TIndexDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TIndexDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;
  const TIndexDef* Find(const std::string& name) const;
  // The first index whose leading fields are the given ones, in order; nullptr when none.
  const TIndexDef* GetIndexForFields(const std::string& fields, bool caseInsensitive) const;

 private:
  std::vector<TIndexDef> defs_;
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptInput;
  bool Bound = false;  // a value was assigned explicitly
  const TVariant& Value() const { return value_; }
  void SetValue(const TVariant& value);
  void Clear();
  bool IsNull() const { return value_.IsNullOrEmpty(); }
  std::string AsString() const { return value_.AsString(); }
  void SetAsString(const std::string& v) { SetValue(TVariant(v)); }
  int32_t AsInteger() const { return static_cast<int32_t>(value_.AsInt64()); }
  void SetAsInteger(int32_t v) { SetValue(TVariant(v)); }
  double AsFloat() const { return value_.AsDouble(); }
  void SetAsFloat(double v) { SetValue(TVariant(v)); }
  double AsDateTime() const { return value_.AsDouble(); }
  void SetAsDateTime(double v) { SetValue(TVariant::Date(v)); }

 private:
  TVariant value_;
};

class TParams {
 public:
  TParam& CreateParam(TFieldType type, const std::string& name, TParamType paramType = ptInput);
  void Clear() { params_.clear(); }
  int Count() const { return static_cast<int>(params_.size()); }
  TParam& operator[](int i) { return params_.at(static_cast<size_t>(i)); }
  const TParam& operator[](int i) const { return params_.at(static_cast<size_t>(i)); }
  TParam* FindParam(const std::string& name);  // without regard to case
  // Raises EDatabaseError "Parameter 'x' not found" when absent.
  TParam& ParamByName(const std::string& name);
  // Rebuilds the list from the ":name" markers of a statement text (quoted text and "::" are
  // skipped); values of same-named old parameters are kept.
  void ParseSQL(const std::string& text);

 private:
  std::vector<TParam> params_;
};

// ---------------------------------------------------------------------------------------------
// Streams over BLOB values

class TBlobStream {
 public:
  virtual ~TBlobStream() = default;
  enum Origin { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };
  virtual int64_t Read(void* buffer, int64_t count) = 0;         // bytes read
  virtual int64_t Write(const void* buffer, int64_t count) = 0;  // bytes written
  virtual int64_t Seek(int64_t offset, Origin origin) = 0;       // new position
  virtual int64_t Size() = 0;
  virtual void SetSize(int64_t size) = 0;
  int64_t Position() { return Seek(0, FromCurrent); }
  // Whole contents and whole replacement (position ends at the end).
  std::string ReadAll();
  void WriteAll(const std::string& bytes);
};

// A stream over one BLOB field of a dataset's current record, held in memory. Reading modes load
// the field's value; writing mode starts empty. A writing stream hands its bytes back to the
// field when it is freed (or by Commit), which marks the record modified.
class TMemoryBlobStream : public TBlobStream {
 public:
  TMemoryBlobStream(TField* field, TBlobStreamMode mode);
  ~TMemoryBlobStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, Origin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  void Commit();

 private:
  TField* field_;
  TBlobStreamMode mode_;
  std::string data_;
  int64_t position_ = 0;
  bool dirty_ = false;
};

// ---------------------------------------------------------------------------------------------
// Fields

class TField {
 public:
  TField(TDataSet* dataSet, const TFieldDef& def);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  const std::string& FieldName() const { return name_; }
  const std::string& DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
  void SetDisplayLabel(const std::string& label) { displayLabel_ = label; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int FieldNo() const { return fieldNo_; }      // 1-based number in the record
  int Index() const { return index_; }          // 0-based position in Fields
  TFieldKind FieldKind() const { return kind_; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool IsBlob() const { return IsBlobType(type_); }
  bool IsIndexField() const;

  bool IsNull() const;
  void Clear();  // sets NULL

  // The value of the current record (NULL when the field is NULL or there is no record).
  TVariant Value() const;
  void SetValue(const TVariant& value);

  // Conversions. Reading NULL gives "", 0, 0.0 or false. Writing converts to the field's type;
  // a text that does not convert raises EDatabaseError "'text' is not a valid ... value".
  std::string AsString() const;
  void SetAsString(const std::string& value);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsDateTime() const;  // day number
  void SetAsDateTime(double value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

  // Converts a value to this field's storage kind (text, integer, float, date, Boolean);
  // raises EDatabaseError when it does not convert.
  TVariant Convert(const TVariant& value) const;

 protected:
  friend class TDataSet;
  friend class TFields;
  TDataSet* dataSet_;
  std::string name_;
  std::string displayLabel_;
  TFieldType type_;
  int size_;
  int fieldNo_;
  int index_ = 0;
  TFieldKind kind_ = fkData;
  bool required_ = false;
  bool readOnly_ = false;
  bool visible_ = true;
};

// Memo, picture and file fields: values are byte strings, read and written whole or as streams.
class TBlobField : public TField {
 public:
  using TField::TField;
  int64_t BlobSize() const;
  // Replaces the whole value by the file's bytes; raises EEngineError when it cannot be read.
  void LoadFromFile(const std::string& path);
  // Writes the whole value to the file (an empty file for NULL).
  void SaveToFile(const std::string& path) const;
  void LoadFromString(const std::string& bytes) { SetAsString(bytes); }
};

class TFields {
 public:
  int Count() const { return static_cast<int>(fields_.size()); }
  TField* operator[](int i) const;  // raises EDatabaseError "List index out of bounds (i)"
  TField* FindField(const std::string& name) const;
  // Raises EDatabaseError "Field 'name' not found" (prefixed by the dataset's name when it has one).
  TField* FieldByName(const std::string& name) const;
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* field) const;

 private:
  friend class TDataSet;
  TDataSet* dataSet_ = nullptr;
  std::vector<std::unique_ptr<TField>> fields_;
};

// ---------------------------------------------------------------------------------------------
// The dataset

// One record's values as the framework holds them: a value per field (FieldNo order), the
// bookmark (row identifier) and its flag, and where the record was found.
struct TRecordBuffer {
  std::vector<TVariant> Values;
  int64_t Bookmark = 0;
  TBookmarkFlag BookmarkFlag = bfCurrent;
  bool HasBookmark = false;
  // Where the concrete dataset found the record (a stored table: the record position), -1 none.
  int32_t RecordPosition = -1;
};

class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Component name, used in messages.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // Activity and state.
  TDataSetState State() const { return state_; }
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool IsEmpty();
  bool Modified() const { return modified_; }
  bool CanModify() { return GetCanModify(); }

  // Navigation over the visible records.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int value);
  int RecordCount() { return GetRecordCount(); }
  void Refresh();
  // Re-reads the current record (for example after another object posted it).
  void Resync();

  // Editing.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified pending change or cancels an unmodified one; tells detail links first.
  void CheckBrowseMode();
  // Asks the controls to write their pending input into the fields.
  void UpdateRecord();
  void InsertRecord(const std::vector<TVariant>& values);
  void AppendRecord(const std::vector<TVariant>& values);

  // Search.
  virtual bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
  virtual TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  // True after a Find operation found a record.
  bool Found() const { return found_; }

  // Fields.
  TFields& Fields() { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  TField* FieldByNumber(int fieldNo) const { return fields_.FieldByNumber(fieldNo); }
  std::vector<std::string> FieldNames() const;
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  TIndexDefs& IndexDefs() { return indexDefs_; }
  // Field objects made before opening are kept ("persistent"); otherwise one per field definition
  // is made on open and freed on close.
  TField& AddField(const TFieldDef& def);

  // Bookmarks.
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // Controls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Filter (evaluated by the concrete dataset).
  const std::string& Filter() const { return filter_; }
  virtual void SetFilter(const std::string& text);
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  virtual void SetFilterOptions(TFilterOptions options);

  // BLOB streams over the current record.
  virtual std::unique_ptr<TBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

  // Reads the record at a 1-based visible position into values without moving the cursor or
  // sending notifications (for grids). False when there is no such record. A stored dataset
  // leaves a BLOB value that is present but not read yet unassigned (IsEmpty); NULL is NULL.
  virtual bool ReadRecordAt(int recNo, std::vector<TVariant>& values);

  // The data source this dataset follows as a detail (master source), if any.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when this dataset follows the data source, directly or through its masters.
  bool IsLinkedTo(const TDataSource* source) const;

  // The values of the active buffer (current record, or the record being edited).
  const TRecordBuffer& ActiveBuffer() const { return buffer_; }
  // True while there is a current record (not an empty dataset, not closed).
  bool HasCurrentRecord() const { return hasRecord_; }

  // Field data of the active buffer; concrete datasets may override.
  virtual bool GetFieldData(const TField* field, TVariant& value) const;
  // Whether the field has no value on the active record; the base asks GetFieldData.
  virtual bool FieldIsNull(const TField* field) const;
  virtual void SetFieldData(TField* field, const TVariant& value);

  // Events.
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord;
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;
  using TDataSetErrorEvent = std::function<void(TDataSet&, const std::exception&, TDataAction&)>;
  TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

  // Sends a notification to every data source (and through them to their links).
  void DataEvent(TDataEvent event, const void* info = nullptr);

 protected:
  friend class TDataSource;
  friend class TField;

  // ---- protocol implemented by concrete datasets ----
  virtual void InternalOpen() = 0;   // open the cursor, fill FieldDefs and IndexDefs
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() {}
  // Cursor before the first / after the last visible record.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Fetches the current, next or prior record relative to the record in buffer (its bookmark)
  // into buffer. On grBOF/grEOF/grError the buffer is left as it was.
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalInitRecord(TRecordBuffer& buffer);
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Writes the active buffer (state dsEdit or dsInsert); afterwards the cursor is on the posted
  // record where it is visible.
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;  // deletes the current record
  virtual void InternalRefresh() {}
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  // Puts the cursor on the record of the buffer.
  virtual void InternalSetToRecord(const TRecordBuffer& buffer) = 0;
  virtual int GetRecordCount() = 0;
  virtual int GetRecNo() = 0;
  virtual void DoSetRecNo(int value) = 0;  // moves the cursor; the framework re-reads
  virtual bool GetCanModify() { return true; }
  // Reads the record at a 0-based visible position without moving the cursor (grids, Locate,
  // Lookup). False when there is no such record.
  virtual bool FetchAt(int index, TRecordBuffer& buffer) = 0;
  virtual bool GetIsIndexField(const TField* /*field*/) const { return false; }
  // Filter, Filtered or FilterOptions changed on an open dataset: re-evaluate, go to the first.
  virtual void FilterChanged();
  // Find operations over the Filter; the default walks with the Filter not applied.
  virtual bool FindRecord(bool restart, bool goForward);
  // Called after Open created the fields and before AfterOpen.
  virtual void DoAfterOpenFields() {}
  // Called when a new record's buffer is initialised, before OnNewRecord (detail key values).
  virtual void DoOnNewRecord();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();

  // Around every public operation (a concrete dataset takes its lock here); nested calls pair up.
  virtual void EnterOperation() {}
  virtual void LeaveOperation() {}
  class TOperationScope {
   public:
    explicit TOperationScope(TDataSet* ds) : ds_(ds) { ds_->EnterOperation(); }
    ~TOperationScope() { ds_->LeaveOperation(); }
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;

   private:
    TDataSet* ds_;
  };

  // ---- helpers for concrete datasets ----
  TRecordBuffer& MutableBuffer() { return buffer_; }
  void SetFound(bool value) { found_ = value; }
  // Key editing: the key buffer becomes the active record in state dsSetKey; EndKeyState gives
  // back the key values and returns to browsing. Post in that state calls KeyStatePosted.
  void BeginKeyState(const TRecordBuffer& key);
  TRecordBuffer EndKeyState();
  virtual void KeyStatePosted() {}
  // Runs fn with the given record as the active one in a temporary state (dsFilter for
  // OnFilterRecord), without notifications; everything is restored afterwards.
  void WithTemporaryRecord(TDataSetState state, const TRecordBuffer& record, const std::function<void()>& fn);
  void SetState(TDataSetState value);
  void SetModified(bool value) { modified_ = value; }
  // Re-reads the record under the cursor (else the next, else the prior, else none).
  void ResyncBuffer();
  // Puts the cursor on the active buffer's record.
  void UpdateCursorPos();
  // Moves to a 1-based visible position with the scroll events and notifications.
  void GotoRecNo(int recNo);
  void CheckActive() const;     // "Cannot perform this operation on a closed dataset"
  void CheckInactive() const;   // "Cannot perform this operation on an open dataset"
  void ClearBuffers();
  void CheckRequiredFields();
  // Field defs -> field objects (when no persistent fields), and the reverse binding.
  void CreateFields();
  void DestroyFields();
  std::vector<TDataSource*> dataSources_;

  // The 0-based visible position of the first record whose key fields match, walking the
  // visible records in order; -1 when none. Raises on an unassigned key value.
  virtual int FindRecordIndex(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
  // True when the record's field value matches a key value under the options.
  static bool FieldValueMatches(TFieldType type, const TVariant& fieldValue, const TVariant& key,
                                TLocateOptions options);

 private:
  void BeginInsertAppend(bool append);
  void BindFields();
  template <typename Op>
  void CheckOperation(Op op, const TDataSetErrorEvent& onError);

  std::string name_;
  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  bool modified_ = false;
  bool eof_ = true;
  bool bof_ = true;
  bool hasRecord_ = false;
  bool found_ = false;
  bool defaultFields_ = false;
  int disableCount_ = 0;
  TRecordBuffer buffer_;
  TRecordBuffer savedBuffer_;  // the record before Edit/Insert, restored by Cancel
  bool savedHasRecord_ = false;
  TFields fields_;
  TFieldDefs fieldDefs_;
  TIndexDefs indexDefs_;
  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Data sources and data links

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool value) { autoEdit_ = value; }
  // The dataset's state, or dsInactive without an enabled dataset.
  TDataSetState State() const;
  // Puts the dataset into edit state when AutoEdit allows it.
  void Edit();

  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, const void* info);
  void NotifyLinks(TDataEvent event, const void* info);
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  std::string name_;
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  bool autoEdit_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> links_;
};

// A link from a control (or a detail dataset) to a data source. Override the notifications.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The dataset of the source is active and the source enabled.
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  // Puts the dataset into edit state (when allowed); true when it is editing afterwards.
  bool Edit();
  // Sends deUpdateRecord so that controls write their input.
  void UpdateRecord();

 protected:
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  virtual void FocusControl(TField* /*field*/) {}
  void DataEvent(TDataEvent event, const void* info);

 private:
  void UpdateState();
  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
};

// A link whose owner is a dataset (a detail or a parameterised query).
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* DetailDataSet() const { return nullptr; }
};

// The master side of a master-detail link: the master's fields named by FieldNames, and callbacks
// when the master's key may have changed or the link goes inactive. Before the master posts,
// scrolls or refreshes, the detail dataset's pending change is posted (when modified) or cancelled.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}
  TDataSet* DetailDataSet() const override { return detail_; }
  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(const std::string& names);
  // The master's fields of FieldNames (filled while the link is active).
  const std::vector<TField*>& Fields() const { return fields_; }
  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  void BindFields();
  TDataSet* detail_;
  std::string fieldNames_;
  std::vector<TField*> fields_;
};
