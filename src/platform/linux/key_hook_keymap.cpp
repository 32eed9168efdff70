#include "platform/linux/key_hook_keymap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace kavel::platform {
namespace {

// Keys outside the letter, digit and function-key ranges. The first entry of a code is the
// keysym it is registered with; later ones are other keysyms read as the same code.
constexpr std::array<std::pair<std::uint16_t, KeySym>, 47> kNamedKeys{{
    {0x08, XK_BackSpace},  {0x09, XK_Tab},       {0x09, XK_ISO_Left_Tab}, {0x0D, XK_Return},   {0x0D, XK_KP_Enter},
    {0x13, XK_Pause},      {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},       {0x20, XK_space},    {0x21, XK_Prior},
    {0x22, XK_Next},       {0x23, XK_End},       {0x24, XK_Home},         {0x25, XK_Left},     {0x26, XK_Up},
    {0x27, XK_Right},      {0x28, XK_Down},      {0x2C, XK_Print},        {0x2D, XK_Insert},   {0x2E, XK_Delete},
    {0x5B, XK_Super_L},    {0x5C, XK_Super_R},   {0x90, XK_Num_Lock},     {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},    {0xA1, XK_Shift_R},   {0xA2, XK_Control_L},    {0xA3, XK_Control_R}, {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},      {0xA5, XK_ISO_Level3_Shift}, {0xA4, XK_Meta_L}, {0xB3, XF86XK_AudioPlay},
    {0xBA, XK_semicolon},  {0xBB, XK_equal},     {0xBC, XK_comma},        {0xBD, XK_minus},    {0xBE, XK_period},
    {0xBF, XK_slash},      {0xC0, XK_grave},     {0xDB, XK_bracketleft},  {0xDC, XK_backslash}, {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe}, {0x10, XK_Shift_L},   {0x11, XK_Control_L},    {0x12, XK_Alt_L},
}};

}  // namespace

KeySym keysym_of_virtual_key(std::uint16_t vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  for (const auto& [code, keysym] : kNamedKeys) {
    if (code == vk) return keysym;
  }
  return NoSymbol;
}

std::uint16_t virtual_key_of_keysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint16_t>(0x70 + (keysym - XK_F1));
  // The generic modifier rows come last, so a side keysym finds its own code first.
  for (const auto& [code, named] : kNamedKeys) {
    if (named == keysym) return code;
  }
  return 0;
}

}  // namespace kavel::platform
