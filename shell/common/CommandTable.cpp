/*
 * Holds the command rows, the key bindings and the menu layouts as constant data, and answers
 * lookups into them. A menu layout is a tree of MenuItem values built by small helpers. A command
 * item carries only its id, and its text comes from the command rows when a Qt menu is built from
 * the layout. The layouts are built on the first call of MenuLayouts and kept in a function-local
 * static, so the pointers FindMenuLayout answers stay valid for the rest of the run. FindCommand
 * and FindMenuLayout search linearly and answer null on a miss.
 */
#include "shell/common/CommandTable.h"

#include <algorithm>

namespace {

// One row per command id; FindCommand takes the first row with an id, and each id appears once
// here. Rows with the same text are still distinct commands: 40048 and 40051 are both "&DeClick",
// and the second set (40051, 40054, 40053, 40088) is the one TestRunPopup shows. A null text keeps
// a command out of every menu, but its action still exists, so keys and other commands can reach
// it.
const std::vector<CommandInfo> kCommands = {
    // Files
    {101, "&New"},
    {102, "&Open..."},
    {104, "&Save as..."},
    {40058, "&Rename"},
    {140, "&Delete"},
    {57602, "&Close"},
    {105, "Cre&ate undo file"},
    {106, "Open &undo file"},
    {130, "File &info"},
    {40031, "R&egister"},
    {40011, "Open sound&tree"},
    {40039, "Play&list"},
    {199, "E&xit\tAlt+F4"},
    // Editing
    {201, "&Undo last edit"},
    {202, "Cu&t"},
    {203, "&Copy"},
    {206, "Paste &over"},
    {205, "&Paste insert"},
    {207, "Paste f&ill"},
    {204, "Sa&ve paste buffer"},
    {40059, "&New position"},
    {40060, "&Beginning of the block"},
    {40061, "&End of the block"},
    {211, "Set/Remove &markers"},
    {40006, "Set/Remove click m&arkers"},
    {40077, "Ne&xt marker"},
    {40078, "&Previous marker"},
    {40035, "Set/Remove &frame"},
    {217, "Find &bits"},
    {218, "Set bits in selecte&d block"},
    {219, "Cl&ear bits in selected block"},
    {220, "Toggle bits in selected bloc&k"},
    {221, "Select t&he modified area"},
    {222, "&Set bits mode"},
    {223, "Clea&r bits mode"},
    {224, "&Normal mode"},
    {40068, "RUBO-&Eye"},
    // Groups
    {601, "&New"},
    {602, "&Open"},
    {603, "&Save"},
    {604, "Save &as"},
    // Playing and recording
    {1001, "Play &all"},
    {1002, "Play &window"},
    {1003, "Play &block"},
    {1005, "Play &local"},
    {40005, "Play from &cursor"},
    {40037, "Play &next local"},
    {40038, "Play &previous local"},
    {208, "Play paste b&uffer"},
    {40057, "Play m&ix"},
    {209, "R&epeat last play"},
    {40036, "L&oop"},
    {225, "&Select local block"},
    {1004, "&Record..."},
    // Toolbox
    {302, "&Scale"},
    {301, "Ma&ximize"},
    {303, "M&ute"},
    {304, "Re&verse"},
    {40034, "Fade &in"},
    {40040, "Fade &out"},
    {40041, "Crossfa&de"},
    {40013, "&LowPass"},
    {40016, "&HighPass"},
    {40018, "&BandPass"},
    {40052, "Band&Stop"},
    {40020, "&Notch"},
    {40022, "&Equalize"},
    {40069, "Repeat last &filter"},
    {40073, "Res&ample"},
    {40074, "Ad&just sample rate"},
    {40075, "T&rim length"},
    {40085, "&Mono"},
    {40086, "S&tereo"},
    {40087, "C&D format"},
    {40032, "WAV to RA&W"},
    {40033, "RAW to &WAV"},
    {40028, "S&plit"},
    {40029, "U&nite"},
    {40025, "&Mix"},
    {40004, "&Compare"},
    {40056, "Dupli&cate"},
    {40042, "S&pectrum"},
    {40070, "Spectral &view"},
    {40071, "Fi&nd pattern"},
    // Restoration
    {40048, "&DeClick"},
    {40049, "&ReTouch"},
    {40050, "De&Hiss"},
    {40047, "De&Noise"},
    {40055, "Noise&Print"},
    {40081, "Filter &builder"},
    {40084, "&MyFilter"},
    {40051, "&DeClick"},
    {40054, "De&Hiss"},
    {40053, "De&Noise"},
    {40088, "&MyFilter"},
    // Options
    {703, "&Setup"},
    {702, "&Hardware"},
    {40080, "&Colors"},
    {509, "S&ynchronization"},
    // Windows
    {807, "&Cascade"},
    {806, "&Tile"},
    {808, "&Strip"},
    {57649, "&Arrange icons"},
    // Help
    {901, "&RUBO help"},
    {902, "&Keyboard"},
    {905, "&Using help"},
    {40090, "&Guided tour"},
    {40027, "About &RUBO"},
    {999, "Abou&t authors"},
    // Floating menus of the sound windows
    {1111, "Resolution = 1"},
    {1112, "Resolution = 10"},
    {1113, "Resolution = 100"},
    {1114, "Resolution = 1000"},
    {1205, "Info"},
    // No menu item: keys, buttons and commands sent by other commands
    {103, nullptr},  // refresh the window
    {501, nullptr},  // synchronisation item toggles
    {502, nullptr},
    {503, nullptr},
    {504, nullptr},
    {505, nullptr},
    {506, nullptr},
    {507, nullptr},
    {508, nullptr},
    {810, "&Visible bits..."},
    {820, nullptr},  // left channel
    {821, nullptr},  // right channel
    {903, nullptr},  // help topics
    {910, nullptr},
    {1201, nullptr},   // no action
    {10001, nullptr},  // source indicator
    {10002, nullptr},  // destination indicator
    {40066, nullptr},  // source toggle key
    {40067, nullptr},  // destination toggle key
    {40072, nullptr},  // resampling order
    {40089, nullptr},  // the full Filter Builder (Shift+F12)
};

// CMenuSet turns each entry into a shortcut of the command's action and drops any entry whose id
// has no row in kCommands or whose key text does not parse. Several keys may lead to one command:
// "." and ">" both lead to 40077, and "Ctrl+P" and "Space" both lead to 209. Keys also bind
// commands that no menu shows, such as 40089 and 1201.
const std::vector<AcceleratorEntry> kAccelerators = {
    {"Ctrl+N", 101},     {"Ctrl+O", 102},    {"Ctrl+S", 104},      {"Ctrl+R", 40058},   {"Ctrl+D", 140},
    {"Ctrl+C", 57602},   {"Ctrl+I", 130},    {"F9", 40011},        {"Shift+Del", 202},  {"Ctrl+Ins", 203},
    {"Ctrl+V", 206},     {"Shift+Ins", 205}, {"Ctrl+B", 207},      {"G", 40059},        {"F11", 40060},
    {"F12", 40061},      {".", 40077},       {">", 40077},         {",", 40078},        {"<", 40078},
    {"Ctrl+F", 217},     {"F6", 222},        {"F7", 223},          {"F8", 224},         {"E", 40068},
    {"A", 1001},         {"W", 1002},        {"B", 1003},          {"L", 1005},         {"C", 40005},
    {"N", 40037},        {"P", 40038},       {"U", 208},           {"X", 40057},        {"Ctrl+P", 209},
    {"Space", 209},      {"Shift+L", 225},   {"R", 1004},          {"F", 40069},        {"F2", 40048},
    {"Shift+F2", 40051}, {"F3", 40049},      {"F4", 40050},        {"Shift+F4", 40054}, {"F5", 40047},
    {"Shift+F5", 40053}, {"Ctrl+F5", 40055}, {"Shift+F12", 40089}, {"F1", 901},         {"Ctrl+F12", 1201},
    {"S", 40066},        {"D", 40067},
};

using Kind = MenuItem::Kind;

// Only the id is stored; the text stays empty because the menu text is read from kCommands when
// the action is made.
MenuItem C(unsigned id) {
  return {Kind::Command, id, "", {}};
}
MenuItem Sep() {
  return {Kind::Separator, 0, "", {}};
}
// The items are taken by value and moved into the popup, so one braced list of C, Sep and Pop
// calls can describe a popup and its submenus in a single expression.
MenuItem Pop(const char* title, std::vector<MenuItem> items) {
  return {Kind::Popup, 0, title, std::move(items)};
}

// Shared popups are made by functions that return a new tree on each call, so every layout holds
// its own copy.
MenuItem GroupPopup() {
  return Pop("&Group", {C(601), C(602), C(603), C(604)});
}
MenuItem RecordPopup() {
  return Pop("&Record", {C(1004)});
}
MenuItem OptionsPopup() {
  return Pop("&Options", {C(703), C(702), C(40080), C(509)});
}
// The Window popup stays second to last: the list of open windows is added to it.
MenuItem WindowPopup() {
  return Pop("&Window", {C(807), C(806), C(808), C(57649)});
}
MenuItem HelpPopup() {
  return Pop("&Help", {C(901), C(902), C(905), Sep(), C(40090), Sep(), C(40027), C(999)});
}
// Nested as a submenu in both restoration popups, where it gives the test-run forms of the
// restoration commands.
MenuItem TestRunPopup() {
  return Pop("&Test run", {C(40051), C(40054), C(40053), C(40088)});
}
// Shared as a submenu by both Edit popups.
MenuItem GoToPopup() {
  return Pop("&Go to", {C(40059), C(40060), C(40061)});
}

MenuItem PlayPopup() {
  return Pop("&Play", {C(1001), C(1002), C(1003), C(1005), C(40005), C(40037), C(40038), C(208), C(40057),
                       Sep(), C(209), C(40036), Sep(), C(225)});
}

// Fade and Filters are nested popups. MenuCommandIds reaches their ids by recursion, while
// OwnCommands of the Toolbox popup leaves them out.
MenuItem ToolboxPopup() {
  return Pop("&Toolbox", {C(302),
                          C(301),
                          C(303),
                          C(304),
                          Pop("F&ade", {C(40034), C(40040)}),
                          C(40041),
                          Sep(),
                          Pop("&Filters", {C(40013), C(40016), C(40018), C(40052), C(40020)}),
                          C(40022),
                          C(40069),
                          Sep(),
                          C(40073),
                          C(40074),
                          C(40075),
                          Sep(),
                          C(40085),
                          C(40086),
                          C(40087),
                          C(40032),
                          C(40033),
                          Sep(),
                          C(40028),
                          C(40029),
                          C(40025),
                          C(40004),
                          C(40056),
                          Sep(),
                          C(40042),
                          C(40070),
                          C(40071)});
}

// "Re&store": its letter is one no other title of the bars uses.
MenuItem RestorePopup() {
  return Pop("Re&store",
             {C(40048), C(40049), C(40050), C(40047), C(40055), Sep(), TestRunPopup(), Sep(), C(40081), C(40084)});
}

MenuItem WaveFilePopup() {
  return Pop("&File", {C(101), C(102), C(104), C(40058), C(140), C(57602), Sep(), C(105), C(106), Sep(),
                       C(130), C(40031), C(40011), Sep(), C(40039), Sep(), C(199)});
}

// The wave File popup without 130 and 40031, so 40011 sits alone between two separators.
MenuItem BinaryFilePopup() {
  return Pop("&File", {C(101), C(102), C(104), C(40058), C(140), C(57602), Sep(), C(105), C(106), Sep(),
                       C(40011), Sep(), C(40039), Sep(), C(199)});
}

MenuItem WaveEditPopup() {
  return Pop("&Edit", {C(201), Sep(), C(202), C(203), C(206), C(205), C(207), C(204), Sep(), GoToPopup(),
                       Sep(), C(211), C(40006), C(40077), C(40078), C(40035), Sep(), C(217), C(40068)});
}

// Differs from WaveEditPopup in its middle groups. The bit commands (218 to 221) and the bit modes
// (222 to 224) stand where the wave popup has its marker and frame commands.
MenuItem BinaryEditPopup() {
  return Pop("&Edit",
             {C(201), Sep(),  C(202), C(203), C(206), C(205), C(207), C(204), Sep(), GoToPopup(), Sep(),
              C(218), C(219), C(220), C(221), Sep(),  C(222), C(223), C(224), Sep(), C(217),      C(40068)});
}

// Lookups go by name, so the order here only matters to callers that walk MenuLayouts. Each of the
// four bar layouts ends with WindowPopup and then HelpPopup, which is what WindowListPopup's
// second-to-last rule relies on.
std::vector<MenuLayout> MakeLayouts() {
  std::vector<MenuLayout> layouts;
  // The start menu writes out shorter File and Toolbox popups of its own instead of the shared
  // ones.
  layouts.push_back({kMenuInit,
                     {Pop("&File", {C(101), C(102), Sep(), C(40011), Sep(), C(40039), Sep(), C(199)}),
                      GroupPopup(), RecordPopup(), Pop("&Toolbox", {C(40033)}),
                      // While no window is open the restoration popup leads with its test runs.
                      Pop("Re&store", {TestRunPopup(), C(40048), C(40049), C(40050), C(40047), C(40055), Sep(),
                                       C(40081), C(40084)}),
                      OptionsPopup(), WindowPopup(), HelpPopup()}});
  layouts.push_back({kMenuWave,
                     {WaveFilePopup(), WaveEditPopup(), GroupPopup(), PlayPopup(), RecordPopup(),
                      ToolboxPopup(), RestorePopup(), OptionsPopup(), WindowPopup(), HelpPopup()}});
  // MENU_BINARY has no Play, Record or Toolbox popup; MENU_BINARYSYNCHRONIZED adds them back in
  // the same places as the wave layout.
  layouts.push_back({kMenuBinary,
                     {BinaryFilePopup(), BinaryEditPopup(), GroupPopup(), RestorePopup(), OptionsPopup(),
                      WindowPopup(), HelpPopup()}});
  layouts.push_back({kMenuBinarySync,
                     {BinaryFilePopup(), BinaryEditPopup(), GroupPopup(), PlayPopup(), RecordPopup(),
                      ToolboxPopup(), RestorePopup(), OptionsPopup(), WindowPopup(), HelpPopup()}});
  // A floating layout holds one untitled popup, and NewPopupMenu builds from that first popup. The
  // binary floating menu has the wave items plus a separator and 810.
  const MenuItem floating = Pop("", {C(1111), C(1112), C(1113), C(1114), Sep(), C(1205)});
  layouts.push_back({kMenuFloatingWave, {floating}});
  layouts.push_back(
      {kMenuFloatingBinary, {Pop("", {C(1111), C(1112), C(1113), C(1114), Sep(), C(1205), Sep(), C(810)})}});
  return layouts;
}

// Walks the tree depth-first, so ids come out in menu order, with a submenu's ids in the place of
// the submenu. Separators add nothing, and repeated ids are kept. Example: in WaveEditPopup,
// GoToPopup yields 40059, 40060, 40061 between 204 and 211.
void CollectIds(const std::vector<MenuItem>& items, std::vector<unsigned>& out) {
  for (const MenuItem& item : items) {
    if (item.kind == Kind::Command) out.push_back(item.id);
    if (item.kind == Kind::Popup) CollectIds(item.items, out);
  }
}

}  // namespace

const std::vector<CommandInfo>& CommandTable() {
  return kCommands;
}

const CommandInfo* FindCommand(unsigned id) {
  const auto it =
      std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
  // The pointer goes into kCommands, which lives for the whole run.
  return it == kCommands.end() ? nullptr : &*it;
}

const std::vector<AcceleratorEntry>& AcceleratorTable() {
  return kAccelerators;
}

const std::vector<MenuLayout>& MenuLayouts() {
  // A function-local static is initialised once, even with concurrent first callers, and the
  // layouts are never changed afterwards.
  static const std::vector<MenuLayout> layouts = MakeLayouts();
  return layouts;
}

const MenuLayout* FindMenuLayout(std::string_view name) {
  for (const MenuLayout& layout : MenuLayouts()) {
    // Compares the whole name, case included.
    if (name == layout.name) return &layout;
  }
  return nullptr;
}

std::vector<unsigned> MenuCommandIds(const MenuLayout& layout) {
  std::vector<unsigned> ids;
  CollectIds(layout.popups, ids);
  return ids;
}
