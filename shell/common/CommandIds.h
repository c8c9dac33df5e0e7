#pragma once
// Numeric ids of the commands that the shell's own code names. The menus and accelerators
// carry every id of the program (shell/common/CommandTable.cpp); the rest of the ids are named
// where their handlers live.

namespace cmd {

inline constexpr unsigned kFileNew = 101;
inline constexpr unsigned kFileOpen = 102;
inline constexpr unsigned kSaveAs = 104;
inline constexpr unsigned kFileExit = 199;
inline constexpr unsigned kRepeatPlay = 209;
inline constexpr unsigned kGroupNew = 601;
inline constexpr unsigned kGroupOpen = 602;
inline constexpr unsigned kGroupSave = 603;
inline constexpr unsigned kGroupSaveAs = 604;
inline constexpr unsigned kTile = 806;
inline constexpr unsigned kCascade = 807;
inline constexpr unsigned kStrip = 808;
inline constexpr unsigned kArrangeIcons = 57649;
inline constexpr unsigned kPlayAll = 1001;
inline constexpr unsigned kPlayMix = 40057;
// Play and selection commands that the frame forwards to a wave window.
inline constexpr unsigned kForwardedToWaveWindow[] = {1001,  1002,  1003,  1005,  209,
                                                      40005, 40037, 40038, 40036, 225};
// Detection-bit commands that the frame forwards to a binary window.
inline constexpr unsigned kForwardedToBinaryWindow[] = {217, 218, 219, 220, 221};
inline constexpr unsigned kPlaylist = 40039;
inline constexpr unsigned kRegister = 40031;
inline constexpr unsigned kRepeatFilter = 40069;
inline constexpr unsigned kRecord = 1004;
inline constexpr unsigned kCloseWindow = 57602;
inline constexpr unsigned kHardware = 702;
inline constexpr unsigned kSetup = 703;
inline constexpr unsigned kColors = 40080;
inline constexpr unsigned kHelpIndex = 901;
inline constexpr unsigned kHelpKeyboard = 902;
inline constexpr unsigned kHelpKeyword = 903;
inline constexpr unsigned kHelpUsing = 905;
inline constexpr unsigned kHelpStart = 910;
inline constexpr unsigned kAboutAuthors = 999;
inline constexpr unsigned kAbout = 40027;
inline constexpr unsigned kGuidedTour = 40090;
inline constexpr unsigned kOpenSoundTree = 40011;
inline constexpr unsigned kRuboEye = 40068;

}  // namespace cmd
