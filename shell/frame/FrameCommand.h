#pragma once
// The row type of the frame's command table, shared by the frame's command files
// (FrameCommands.cpp, FrameDispatch.cpp). Internal to the shell.

#include "shell/frame/MainMDIFrame.h"

// One row of the frame's command table: the handler (a member of the frame, or a routine
// that works through the frame's public face with the command id) and, for a command that
// needs a kind of window, whether the program can make that kind; available, when given,
// tells whether the command has anything to act on now.
struct CMainMDIFrame::FrameCommand {
  unsigned id;
  FrameHandler handler;
  char needsWindowKind;  // 0: none needed
  void (*route)(CMainMDIFrame&, unsigned) = nullptr;
  bool (*available)(const CMainMDIFrame&) = nullptr;
  // A tool command's hook: the command has a handler only while the hook is filled.
  FrameToolHooks::Hook FrameToolHooks::*hook = nullptr;
};
