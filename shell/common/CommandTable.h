#pragma once
// The program's commands as data: every command id with its menu text, the accelerator
// table "ACCELERATORS_1", and the menus ("MENU_INIT" while no sound window is active, the
// wave window's "MENU_WAVE", the binary window's "MENU_BINARY" and
// "MENU_BINARYSYNCHRONIZED", and the two floating menus of the sound windows). The Qt side
// (shell/common/MenuSet.h) builds actions, menus and shortcuts from these tables. Constant data;
// any thread.

#include <string_view>
#include <vector>

struct CommandInfo {
  unsigned id;
  // Menu text: '&' marks the mnemonic, a text after '\t' is shown as the item's key. Null
  // for a command that no menu shows (sent by keys, buttons or other commands).
  const char* text;
};

// One binding of ACCELERATORS_1. key: QKeySequence portable text ("Ctrl+N", "Shift+F2", "A",
// "Space", ">"). When a key is bound twice, the first binding acts.
struct AcceleratorEntry {
  const char* key;
  unsigned id;
};

struct MenuItem {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  unsigned id = 0;              // Command
  const char* text = "";        // Popup title
  std::vector<MenuItem> items;  // Popup
};

struct MenuLayout {
  const char* name;
  std::vector<MenuItem> popups;  // the menu bar's popups, left to right (a floating menu: one)
};

// Menu names.
inline constexpr char kMenuInit[] = "MENU_INIT";
inline constexpr char kMenuWave[] = "MENU_WAVE";
inline constexpr char kMenuBinary[] = "MENU_BINARY";
inline constexpr char kMenuBinarySync[] = "MENU_BINARYSYNCHRONIZED";
inline constexpr char kMenuFloatingWave[] = "MENU_FLOATINGWAVE";
inline constexpr char kMenuFloatingBinary[] = "MENU_FLOATINGBINARY";

const std::vector<CommandInfo>& CommandTable();
// The row of id; null for an id the program does not know.
const CommandInfo* FindCommand(unsigned id);

const std::vector<AcceleratorEntry>& AcceleratorTable();

const std::vector<MenuLayout>& MenuLayouts();
// The layout of a menu by name; null for an unknown name.
const MenuLayout* FindMenuLayout(std::string_view name);
// Every command id a layout shows, popups included, in menu order.
std::vector<unsigned> MenuCommandIds(const MenuLayout& layout);
