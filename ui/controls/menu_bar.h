// The pull-down menu bar: a bar across the top of a window with a menu under
// each title, worked with the arrow keys, Enter, hot-key letters, Esc and the
// mouse. Settings come from Controls().menu_params (MenuParams,
// controls_state.h); the geometry MenuBarDraw works out is kept in
// Controls().menu_tables.
//
// The menus are three tables indexed [menu][entry], menus from 1 and entries
// from 1 (index 0 of the outer vectors is not used); entry 0 of a menu is its
// title on the bar:
//   items     the texts; an entry "-" is a separator line; the menus are the
//             ones with a non-blank title from 1 on, a menu's entries the
//             non-blank ones from 1 on (the first blank one ends them);
//   disabled  -1: shown in Statuscolr and never chosen (a disabled title
//             never opens its menu);
//   hotkeys   1-based position of the character that is underlined and is
//             the hot key; 0 or less: none.
// disabled and hotkeys may be shorter than items: what they lack counts as 0.
//
// Geometry (CharHeight of the font FontNo; text columns 1-based, 8 pixels):
//   title m   at text column c(m), c(1) = BarLeft / 8 + 3, c(m + 1) = c(m) +
//             its length + 2, at y = BarTop + 1; it answers the mouse from one
//             blank before it to one blank after it;
//   its menu  a box of (the longest entry + 4) x 8 + 1 pixels, its left edge
//             under that first blank (moved left, in steps of 8, so that box
//             and shadow stay on the screen), from BarBottom + 1 down to the
//             last entry + 3 pixels; entry e at text column box left / 8 + 3,
//             y = box top + 2 + (e - 1) x CharHeight; a separator is a line
//             through the middle of its row.
//   The current title and the current entry are drawn in Highlightcolr as a
//   blank, then the text, padded to their width (title: length + 2, entry:
//   menu width - 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardora::ui::controls {

template <typename T>
using MenuTable = std::vector<std::vector<T>>;
using MenuItems = MenuTable<std::string>;
using MenuFlags = MenuTable<int16_t>;

// MenuDrawPulldown's actions.
inline constexpr int16_t kPulldownOpen = 0;     // open (or redraw) the menu
inline constexpr int16_t kPulldownClose = 1;    // close it and put the screen back
inline constexpr int16_t kPulldownForget = -1;  // only close: the screen is not put back

// MenuBarShow: selects FontNo, sets ItemHeight = CharHeight + 1, makes
// BarBottom BarTop + ItemHeight when it is -1; DrawBar -1 draws the bar
// (inactive when Enabled is 0); RegisterBar -1 registers its rectangle as a
// hot area with tab stop TabStop and state Enabled. Returns 0.
int16_t MenuBarShow(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys);

// Fills the bar with MenuColour, outlines it in Outlinecolr and draws the
// titles, hot keys underlined: in MenuTextColour, or Statuscolr for a
// disabled title and for every title when inactive is not 0. Works out the
// menus' geometry (menu_tables). Returns 0.
int16_t MenuBarDraw(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
                    int16_t inactive);

// Opens, redraws or closes a pull-down menu (the bar must have been drawn):
//   action 1: closes the open menu and puts the screen under it back;
//   action -1: only forgets the open menu (its picture stays on the screen);
//   any other: opens `menu` with `entry` current: an open menu of another
//     title is closed first; the same menu already open is only redrawn with
//     the new current entry. The screen under the box and its shadow is kept
//     in spare display memory; the box is filled with MenuColour and outlined,
//     with a one-pixel black shadow right and below when Shadow is -1, and
//     every entry drawn with its hot key. A menu without entries, a disabled
//     title and a menu number out of range open nothing. An entry that is a
//     separator, or out of range, is not highlighted.
// Returns 0.
int16_t MenuDrawPulldown(const MenuItems& items, const MenuFlags& disabled,
                         const MenuFlags& hotkeys, int16_t menu, int16_t entry, int16_t action);

// Runs the bar until the user chooses an entry or leaves: selects the font,
// draws the bar, empties the keyboard queue and makes title 1 current with
// no menu open. On return menu and entry are the chosen entry, or 0 and 0
// when nothing was chosen; key is what ended the run: 13 for a choice with
// the mouse, else the key (Enter, the hot-key character as typed, Esc 27,
// Tab 9, Shift+Tab -15, any other key without a character code, -1 for Alt
// alone), and LastKey is the same. Result: -3 whenever key is not 0; -4
// after a right click while RightButtonExit is -1; 0 (menu, entry and key 0)
// when a click outside the bar and the open menu was taken by another hot
// area (or a window move, or the close box), or when there is no menu.
//
// Keys (each taken from the queue, which is then emptied):
//   Left, Right   the previous / next title, wrapping at the ends; an open
//                 menu closes and the new title's opens with its first entry
//                 current;
//   Up, Down      in an open menu the previous / next entry, over separators,
//                 wrapping at the ends; with no menu open they open it;
//   Enter         opens the menu, or in an open one chooses the current entry
//                 unless it is disabled;
//   a character above 32: in an open menu, the first enabled entry whose hot
//                 key is that character (compared in upper case) is chosen at
//                 once; with no menu open, the first enabled title whose hot
//                 key it is becomes current and opens;
//   Esc           ends (Focus = 1); Tab / Shift+Tab move the focus (commands
//                 -4 / -5) and end; any other key without a character code
//                 ends. Other characters are dropped.
// Mouse: a left press on a title makes it current and opens its menu (with
// the button held, the menu follows the pointer along the bar); in an open
// menu the entry under the pointer becomes current, and the button coming up
// over an enabled entry chooses it; a left press anywhere else goes to the
// hot-area hit test (command -2), and when another area takes it the run ends;
// a right press with RightButtonExit -1 ends it. A close request of the
// display ends it as Esc does.
// At every end the open menu is closed (the screen under it put back), the
// current title is drawn plain again and RightButtonExit is 0.
int16_t MenuRun(const MenuItems& items, const MenuFlags& disabled, const MenuFlags& hotkeys,
                int16_t& menu, int16_t& entry, int16_t& key);

}  // namespace cardora::ui::controls
