// TRecordRun: the records of a table in stored order, read a run of consecutive records at a
// time straight from the ".dat" file (and so from the container's page cache), without passing
// the record cache.
//
// A walk over every record (a filter's condition, a WHERE, a count, an index build, a search)
// touches each record once, in record-number order: caching them one by one only displaces what
// the next look-ups by position need, and costs a cache search per record. A run reader instead
// copies about 64 KiB of records per read, applies the changes still waiting in the write-behind
// log (so it sees every change, flushed or not) and decrypts them when the table is encrypted.
//
// At(n) answers record n, reading the run that holds it when the current run does not; it is
// meant for ascending record numbers (any order works, at the cost of a read per jump back).
// The run read last is re-read after any change to the table (its change count moves), so a
// record answered is always the newest image. The pointer stays valid until the next call.
// Each read takes the table's lock; a walk that needs one consistent answer (and every walk
// where another thread could change the table) holds the lock around the whole walk, as the
// engine's own walks do.
#pragma once

#include <cstdint>
#include <vector>

class TEasyDataManager;

class TRecordRun {
 public:
  explicit TRecordRun(TEasyDataManager& table);

  // The plain record n (0 <= n < RecordCount); raises for a number outside the table.
  const uint8_t* At(int32_t recNo);

  // Records per run for this table.
  int32_t RunRecords() const { return runRecords_; }

 private:
  TEasyDataManager& table_;
  int32_t recordSize_;
  int32_t runRecords_;
  int32_t first_ = 0, count_ = 0;  // the run held: records [first_, first_ + count_)
  int32_t changeCount_ = 0;        // the table's change count when the run was read
  std::vector<uint8_t> buffer_;
};
