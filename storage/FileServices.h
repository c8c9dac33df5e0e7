#pragma once
// File services shared by every subsystem: existence and length tests, whole-file copies
// (with a progress dialog for large files), range copies between file objects, atomic
// replacement, the whole-file undo files, free disk space and file kinds by extension.
// Free functions without state; they report their own failures through the message boxes
// and answer 0 for success and 1 for failure. User-interface thread only (the whole-file
// copy pumps events through its progress dialog).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/BufferedFile.h"
#include "storage/WaveFile.h"

// File kinds by extension, as GetFileKind answers them.
inline constexpr int kFileKindOther = 0;
inline constexpr int kFileKindWav = 1;
inline constexpr int kFileKindDet = 2;
inline constexpr int kFileKindSfm = 3;
inline constexpr int kFileKindSqb = 4;

// True when the file can be found (a folder does not count).
bool FileExists(const std::string& path);

// Copies the whole file source to destination (created or truncated) in 61,440-byte
// chunks under the wait cursor; files above 50,000 bytes show a progress dialog whose Esc
// makes the answer 1 while the copy still runs to its end, so that the destination is
// never left half old, half new. A short write (disk full) or a failed read deletes the
// destination. Answers 0 done, 1 failed or aborted.
int CopyFileWithProgress(const std::string& source, const std::string& destination);

// Copies count units from source at sourcePos to destination at destinationPos through
// the files' own virtual operations: bytes for plain files, frames for soundfiles,
// positions for detection files. A read that delivers less than asked fails the copy.
// Answers 0 done (also for count <= 0), 1 failed; after a failure sourceFailed (when given)
// tells whether the source could not give the units (a failed seek or read) rather than the
// destination take them.
int CopyFileRange(CBufferedFile* source, CBufferedFile* destination, std::int64_t sourcePos,
                  std::int64_t count, std::int64_t destinationPos, bool* sourceFailed = nullptr);

// As CopyFileRange; between two soundfiles the destination first takes the source's
// header and afterwards gets its sizes recomputed and its header rewritten. Between two
// soundfiles a count of 0 answers 0 and changes nothing.
int CopyFileRangeWithFormat(CBufferedFile* source, CBufferedFile* destination, std::int64_t sourcePos,
                            std::int64_t count, std::int64_t destinationPos, bool* sourceFailed = nullptr);

// The soundfile steps of CopyFileRangeWithFormat, always (also for a count of 0, so that
// an empty destination takes the source's format).
int CopyWaveRange(CWaveFile* source, CWaveFile* destination, std::int64_t sourcePos, std::int64_t count,
                  std::int64_t destinationPos, bool* sourceFailed = nullptr);

// Gives source the name destination in one atomic step, replacing the destination when it
// exists; when the rename fails the destination is left as it was. Answers 0 on success.
int ReplaceFile(const std::string& source, const std::string& destination);
// ReplaceFile for a file the program built beside destination (a scratch file, often made
// private) to become destination: it first takes the permissions other programs give the
// file they write, destination's own when it replaces one, else 0666 less the umask.
// Refuses (answers 1, renames nothing) when built is not a regular file of its own, such as
// a symbolic link, or another file in place of one made by CreateFileBeside.
int ReplaceWithNewFile(const std::string& built, const std::string& destination);
// Creates a new empty file in target's folder, to be built and then renamed over target,
// under a fresh name "~sonrest<hex number>.<extension>": exclusively, so that no file or
// link that stands there (a user's file, one left by a run that was killed, a link planted
// by another account) is ever opened, and the program opens and removes it again only while
// its name still holds the file created (never through a link, never another file put in its
// place; see plat::CreateUniqueTempFile). The file is private until
// ReplaceWithNewFile gives it its mode. Answers its path; empty when it could not be
// created, after the message "Couldn't open a file" unless report is false.
std::string CreateFileBeside(const std::string& target, const std::string& extension, bool report = true);

// What the messages about a failed write say of its cause: "the disk is full" (ENOSPC), "the
// disk quota is used up" (EDQUOT), "it would be larger than the file-size limit allows"
// (EFBIG), that another file now stands under the name of the file being written (EEXIST or
// ELOOP: a file of the program's own, closed between accesses, whose reopen was refused
// because another file or a link took its name; a write itself never fails so), else the
// system's own text of error.
std::string WriteFailureCause(int error);

// How building a file beside its target and renaming it over the target ended.
enum class BesideStep {
  kDone,            // the file took the target's name
  kNoNewFile,       // no new file could be reserved in the target's folder
  kCopyNotWritten,  // the copy was not made in full, for another reason than a failed write
                    // (a failed open or read, which the file classes have said)
  kNameNotTaken,    // the finished file could not take the target's name
  kWriteFailed,     // a write failed or stopped short on the way
};
// What the messages say of a step that failed (from the string table): "no new file can be
// created in its folder", "the copy could not be written there in full", "the finished copy
// could not take that name".
std::string BesideStepText(BesideStep step);
// The answer of a build beside a target: the step it ended at and, after a failed write,
// its errno.
struct BesideOutcome {
  BesideStep step = BesideStep::kDone;
  int error = 0;
  bool Failed() const { return step != BesideStep::kDone; }
  // What the messages say of the failure: the step's text, or the failed write's cause.
  std::string Why() const {
    return step == BesideStep::kWriteFailed ? WriteFailureCause(error) : BesideStepText(step);
  }
};

// The one message of a command whose output was not written, naming it and why: the earlier
// file of that name is kept as it was, or (earlierKept false) no file was made under it.
void SayOutputNotWritten(const std::string& output, const std::string& why, bool earlierKept);

// Writes the whole output files of a command (one or two) beside them and gives each its
// output's name only when the run has ended: write fills the files reserved beside the outputs
// (created empty and private, one per output, in the same order) and answers whether what it
// wrote is to take the outputs' names: true for a run done or stopped by the user, false for a
// run that failed of its own (it has said why, and nothing is kept). A write that failed or
// stopped short on the way (a full disk, a quota, the file-size limit) keeps nothing,
// whatever write answers; while write runs, the layers under it leave that message to this
// call. Answers true when every output was replaced. Otherwise the files beside are gone, a
// reservation, write or rename that failed was said once, naming the outputs and the cause
// (of two outputs, both: neither was written), and the outputs are as they were (or still
// absent), but for the one case where the first of two outputs took its name and the second
// could not: the message then says which output holds the new content and which kept its
// earlier file (or has none). replaced, when given, tells how many outputs took their names.
// An output that cannot be reserved beside stops the command before write runs.
bool WriteOutputsBeside(const std::vector<std::string>& outputs,
                        const std::function<bool(const std::vector<std::string>& beside)>& write,
                        std::size_t* replaced = nullptr);
// WriteOutputsBeside for one output.
bool WriteOutputBeside(const std::string& output, const std::function<bool(const std::string& beside)>& write);

// The whole-file undo file of path is path with the extension "und". CreateUndoFile copies
// file to it (asking first when it exists; No answers 1) through a file beside it, as
// WriteOutputBeside does: a copy that fails says so once, naming the undo file and the cause,
// and keeps the earlier undo file as it was. RestoreUndoFile copies it back over file the same
// way ("The undo file does not exist." when missing). Answer 0 done, 1 failed.
int CreateUndoFile(const std::string& path, const std::string& file);
int RestoreUndoFile(const std::string& path, const std::string& file);

// A file the program makes under a fixed name of its own (the current noiseprint's sample
// file, a new soundtree's .SFM) is written beside that name and renamed over it, never
// created through the name: a symbolic link standing there, to a user's file or to nothing,
// is replaced by the program's file, and its target is never written. Anything else under
// the name but a regular file or a link (a folder, a named pipe, a device) refuses the write
// before anything is written, as a create refuses it: RefuseFixedName then says the open
// message naming it and answers true.
bool RefuseFixedName(const std::string& path);

// Free bytes on the file system that holds path: path itself when it is a folder, else
// the folder of its file name (the current folder for a bare name); 0 when unknown.
std::int64_t GetFreeDiskSpace(const std::string& path);
// Free bytes of "drive" drive (1 = A:). Linux has no drive letters: this answers the free
// bytes of the file system that holds the current folder, the closest match to the
// current drive that callers ask about.
std::int64_t GetDriveFreeSpace(int drive);

// Length in bytes; 0 when the file cannot be opened.
std::int64_t GetPlainFileLength(const std::string& path);
// Frames of a soundfile (opened read-only); 0 when its header cannot be parsed.
std::int64_t GetWaveFileFrames(const std::string& path);
// Sample positions of the detection file (0 when it cannot be opened).
std::int64_t GetDetFileLength(const std::string& path);

// Writes count zero flags into the detection file at path: position -1 creates a new,
// empty file first; any other position opens the existing file and writes from there.
// Answers the positions written, which is less than count when a write fails.
std::int64_t WriteDetFileZeros(const std::string& path, std::int64_t count, std::int64_t position);

// kFileKindWav, Det, Sfm or Sqb by the file name's extension in any case; kFileKindOther
// for anything else and for names without one.
int GetFileKind(const std::string& path);

// True when b holds no data yet, or both have the same channels, sampling rate and bits.
bool IsSameWaveFormat(const WAVEFILEHEADER& a, const WAVEFILEHEADER& b);

// The system has the newer shell and dialogs (always so on the systems this build runs on).
bool IsWindows4OrLater();
