#pragma once
// WriteFailureWatch: notes the error of every write that fails or stops short while it
// lives, so that a command writing a file can say once, naming its own output, why the
// write failed (a full disk, a disk quota, the file-size limit) instead of each layer under
// it saying something of its own.
//
// Watches nest: a failed write is noted in every watch that lives at that moment, up to and
// including the innermost watch of its own (kOwn), which keeps it from the watches around it.
// While any watch lives, the file classes, the whole-file copy and the engines leave the
// message about a failed write to the code that opened the watch (WriteFailuresSaidByCaller).
// Each thread has its own chain of watches; the commands that open them run on the
// user-interface thread.

namespace plat {

class WriteFailureWatch {
 public:
  // kShared: a failed write is noted here and in the watches around this one (a command's
  // output written by layers under it). kOwn: here alone: a file the program saves of its own
  // accord inside a command (a whole-file save), whose failure it says itself and which is no
  // part of the command's output.
  enum Scope { kShared, kOwn };
  explicit WriteFailureWatch(Scope scope = kShared);
  ~WriteFailureWatch();
  WriteFailureWatch(const WriteFailureWatch&) = delete;
  WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;

  bool Failed() const { return error_ != 0; }
  // The errno of the first write that failed (EIO when the system gave none); 0 when none.
  int Error() const { return error_; }
  // Forgets what was noted, for a run that starts again after a failure was dealt with.
  void Clear() { error_ = 0; }

 private:
  friend void NoteWriteFailure(int error);
  WriteFailureWatch* outer_;
  Scope scope_;
  int error_ = 0;
};

// Notes a write that failed or stopped short with error (errno) in the living watches (see
// above). WriteHandle calls it; so does any writer whose write failed before it reached
// WriteHandle (a file that could not be reopened, a seek that failed).
void NoteWriteFailure(int error);

// True while a watch lives on this thread: a failed write is then said by the code that
// opened it, not by the layer that met it.
bool WriteFailuresSaidByCaller();

}  // namespace plat
