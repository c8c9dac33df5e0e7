#pragma once
// The tool operations that the frame's restoration and Toolbox commands call once the frame
// has checked the roles and, where the command makes a new file, picked the files
// (CMainMDIFrame::m_pProcSource, m_strProcDestName, m_pProcDestWnd). One hook per command
// row; the issue that builds a tool fills its hook at start-up (or a test fills it). A row
// whose hook is empty has no handler: its menu item and key stay disabled.
//
// Every hook gets the source window (for the rows that pick, the picked source) and may read
// the frame's picked members; it shows its own messages. The frame activates the source or
// the destination around the call as each row requires. User-interface thread only.

#include <functional>

class ISoundWindow;

struct FrameToolHooks {
  using Hook = std::function<void(ISoundWindow& source)>;

  // Restoration.
  Hook deClick;      // 40048, after the pick and the working names
  Hook deClickTest;  // 40051
  Hook reTouch;      // 40049, after ReTouch's checks, the pick and the working names
  Hook deNoise;      // 40047, after the pick
  Hook deNoiseTest;  // 40053
  Hook deHiss;       // 40050, after the pick
  Hook deHissTest;   // 40054
  Hook noisePrint;   // 40055
  // Toolbox.
  Hook duplicate;         // 40056, after the pick and the working names
  Hook resampleOrder;     // 40072, after the pick
  Hook resample;          // 40073, after the pick
  Hook adjustSampleRate;  // 40074, no pick
  Hook trimLength;        // 40075, after the pick
  Hook compare;           // 40004, source and destination needed
  Hook mix;               // 40025, source and destination needed
  Hook lowPass;           // 40013, after the pick; these six are the "last filter" of 40069
  Hook highPass;          // 40016
  Hook bandPass;          // 40018
  Hook bandStop;          // 40052
  Hook notch;             // 40020
  Hook equalize;          // 40022
  Hook split;             // 40028
  Hook unite;             // 40029, source and destination needed
  Hook wavToRaw;          // 40032 (the frame's conversion of the source's file)
  Hook crossfade;         // 40041, source and destination needed
  Hook mono;              // 40085, after the pick
  Hook stereo;            // 40086, after the pick
  Hook cdFormat;          // 40087, after the pick
  // Filter Builder.
  Hook filterBuilder;      // 40081, a source window needed
  Hook testMyFilter;       // 40088, a source window needed
  Hook myFilter;           // 40084, after the pick
  Hook filterBuilderFull;  // 40089, after the pick
  // RAW to WAV (40033) needs no window: the frame calls it without one.
  std::function<void()> rawToWav;
  // Registration of the source's file in a soundtree: what Yes to "Do you want to register
  // this file?" runs before DeClick, DeNoise and DeHiss. Empty: the source window's own
  // Register command (40031) runs when the window has one.
  Hook registerFile;
};
