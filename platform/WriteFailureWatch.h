#pragma once
// WriteFailureWatch: notes the error of every write that fails or stops short while it
// lives, so that a command writing a file can say once, naming its own output, why the
// write failed (a full disk, a disk quota, the file-size limit) instead of each layer under
// it saying something of its own.
//
// Watches nest: a failed write is noted in every watch that lives at that moment. While any
// watch lives, the file classes, the whole-file copy and the engines leave the message about
// a failed write to the command that opened the watch (WriteFailuresSaidByCaller).
// User-interface thread only, like the commands that open them.

namespace plat {

class WriteFailureWatch {
 public:
  WriteFailureWatch();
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
  int error_ = 0;
};

// Notes a write that failed or stopped short with error (errno) in every living watch.
// WriteHandle calls it; so does any writer that does not go through WriteHandle.
void NoteWriteFailure(int error);

// True while a watch lives: a failed write is then said by the command, not by the layer
// that met it.
bool WriteFailuresSaidByCaller();

}  // namespace plat
