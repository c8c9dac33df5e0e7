#pragma once
// CConvertedCopies: the CD-format copies one Write to CD command has created, removed when
// the object goes, whatever the command's outcome. Each copy is also entered, from the moment
// the program has created it, in a process-wide table of fixed storage, so that two ways out
// that skip the command's own clean-up remove it as well:
// - exit(), which Qt's X11 platform plugin calls when the display connection breaks: the
//   first copy registers a clean-up with std::atexit (the application object exists by then,
//   so it runs before the toolkit's own exit-time clean-up);
// - a second termination signal: its handler calls RemoveAllNow before ending the process.
// Only files the program created are entered, each with the identity (device and inode) it
// was created with, and every removal checks the name right before it removes it: a link or
// another file put in a copy's place is left as it is, so nothing else is ever removed. A
// copy the table cannot take (a path of PATH_MAX bytes or more, every slot held) is still
// removed by its owner. Owned by the command (on its stack); user-interface thread only,
// except RemoveAllNow. Qt-free.

#include <string>
#include <vector>

#include "platform/FileApi.h"

class CConvertedCopies {
 public:
  CConvertedCopies() = default;
  ~CConvertedCopies();
  CConvertedCopies(const CConvertedCopies&) = delete;
  CConvertedCopies& operator=(const CConvertedCopies&) = delete;

  // Holds a file the program has just created.
  void Add(const std::string& path);
  // Removes one held copy now (a conversion that stopped or failed).
  void Remove(const std::string& path);

  // Removes every copy a live object holds that its name still holds, with lstat and unlink on
  // the table alone: no allocation, no lock, so a signal handler may call it.
  static void RemoveAllNow() noexcept;

 private:
  struct Held {
    std::string path;
    int slot = -1;        // its entry in the process-wide table, -1 for none
    bool onDisk = false;  // not in a memory folder: id is the file's identity
    plat::DiskFileId id;
  };
  static void Release(const Held& held);

  std::vector<Held> held_;
};
