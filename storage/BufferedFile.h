#pragma once
// CBufferedFile: the file class under everything the programs store. Used directly for
// plain binary files and as the base of CWaveFile (frames) and CDetFile (sample
// positions), which override the virtual operations to work in their own units.
//
// It owns one platform file handle, keeps a logical byte position of its own, serves
// sequential reads from an 8,192-byte read-ahead buffer, can release its handle between
// accesses and reacquire it lazily, creates temporary files exclusively, and can delete
// its file when closed. Every open, a create and the reopen between accesses included, takes
// only a regular file and never waits (OF_REGULAR_ONLY): anything else in the file's place
// fails the open with the open message. A file the program created exclusively (a temporary
// file, one made beside its target) is opened again, and removed, only while its name still
// holds it (see plat::OpenFile). One caller at a time; no locks.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileApi.h"

// Which program's behaviour the file classes follow. Burnlet's build of the classes has no
// delete-on-close, always shows its file messages (with its own wording), hands 8-bit data
// out as stored (its frame size is the block align) and writes soundfile headers with the
// sizes as they stand. Set once at program start; tests reset it.
enum class FileFlavor { Sonrest, Burnlet };
void SetFileFlavor(FileFlavor flavor);
FileFlavor GetFileFlavor();

// Process-wide: the file classes show their open, read, write, seek, close and header
// messages only while this is set (the wave window clears it around a tentative open).
extern int g_showFileErrors;
// Process-wide unique number for the next temporary file; shared by every file class.
extern unsigned g_tempFileCounter;

class CBufferedFile {
 public:
  static constexpr int kReadAheadSize = 8192;

  CBufferedFile();
  virtual ~CBufferedFile();
  CBufferedFile(const CBufferedFile&) = delete;
  CBufferedFile& operator=(const CBufferedFile&) = delete;

  // Virtual operations, in this order in every derived class.
  virtual int Open(const std::string& path, unsigned style);  // 1 success, 0 failure
  virtual int OpenTemp();
  // 1 closed; 0 close failed, or not open and never bound; 2 not open but bound.
  virtual int Close();
  virtual int Delete();    // 1 deleted or unnamed, 0 the delete failed
  virtual int Recreate();  // Open's result; 1 when unnamed
  virtual std::int32_t Read(void* buffer, std::int32_t count);         // units read, or -1
  // Units written, or -1. A write that fails, also one that cannot start because the file is
  // not reopened or the seek to the logical position fails, is noted in the living
  // plat::WriteFailureWatch; without one it shows the write message (5168).
  virtual std::int32_t Write(const void* buffer, std::int32_t count);
  // origin 0 begin / 1 current (logical) position / 2 end; answers the new byte position or -1.
  virtual std::int64_t Seek(std::int64_t offset, int origin);
  virtual std::int64_t GetLength();  // length in units
  virtual const std::string& GetFileName() const;
  virtual char GetKind() const;     // 'I'
  virtual int GetUnitSize() const;  // bytes per unit: 1
  virtual std::int64_t WriteZeros(std::int64_t units);

  // Cuts the file to bytes (never lengthens it); the logical position stays, or comes back
  // to the new end. 1 done or nothing to cut; 0 failed, as a failed write (5168 unless a
  // command watches its writes), after which the object refuses every access as after a
  // failed write.
  int Truncate(std::int64_t bytes);
  int SetCloseBetweenAccesses(int on);  // answers the previous setting
  int SetReadAhead(int on);             // answers the previous setting; empties the buffer
  void AcquireHandle();
  void ReleaseHandle();
  std::int64_t GetPosition() const { return position_; }  // logical position [bytes]
  int IsOk() const { return ok_ ? 1 : 0; }
  bool IsBound() const { return bound_; }
  bool IsHandleOpen() const { return open_; }
  // Leaves every message of this object to its caller, in both programs' builds: for a caller
  // that says in its own words what a failure means. Off until set.
  void SetQuiet(bool on) { quiet_ = on; }
  bool IsQuiet() const { return quiet_; }
  // The errno of the last Open (or Recreate) when it failed to open the file; 0 after one that
  // opened it.
  int OpenError() const { return openError_; }
  void GetCreationDate(int& year, int& month, int& day, int& hour, int& minute, int& second);
  int CloseAndDelete();
  // Callers may set the delete-on-close flag directly; Close and the destructor honour it.
  void SetDeleteOnClose(bool on) { deleteOnClose_ = on; }
  bool GetDeleteOnClose() const { return deleteOnClose_; }

 protected:
  // Shows a file message by string id with the file's name, when messages are shown.
  void ReportError(unsigned id) const;
  // The same message with a second line naming the file and what is wrong with it.
  void ReportError(unsigned id, const std::string& reason) const;
  // Creates an exclusive temporary file with the given extension; on failure shows the
  // open message and answers an empty name.
  std::string MakeTempName(const std::string& extension);

 private:
  bool Reacquire();
  void ReleaseIfBetweenAccesses();
  // Puts the handle back at the logical position when it runs ahead of it (after reads
  // served through the read-ahead buffer).
  bool SyncHandle();
  void EmptyReadAhead();
  void FillReadAhead();

  std::string name_;                  // path of the last successful Open
  std::int64_t position_ = 0;         // logical position [bytes]
  bool open_ = false;                 // the handle is open
  bool bound_ = false;                // bound to a file by a successful Open
  unsigned openStyle_ = 0;            // OF_ style of the last Open without OF_CREATE
  bool ok_ = true;                    // the last operation succeeded
  plat::OpenRecord record_;           // full path for reopening
  plat::FileHandle handle_ = plat::kNoHandle;
  bool closeBetween_ = false;         // release the handle after every operation
  std::unique_ptr<std::uint8_t[]> readAhead_;
  int raOffset_ = 0;                  // next unread byte in the buffer
  bool raValid_ = false;              // the buffer holds unread bytes
  bool raOn_ = true;                  // the buffer is used at all
  int raCount_ = 0;                   // unread bytes in the buffer
  std::int64_t handleLead_ = 0;       // how far the handle runs ahead of position_ [bytes]
  std::int64_t cachedLength_ = 0;     // last measured length [bytes]
  std::int64_t savedHandlePos_ = 0;   // handle position when it was released [bytes]
  bool deleteOnClose_ = false;
  bool quiet_ = false;                // no message of its own (SetQuiet)
  int openError_ = 0;                 // errno of the last Open that failed
};
