#include "menubar/global_shortcut_center.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "platform/base/localized.h"
#include "platform/base/logger.h"
#include "platform/base/shared_instances.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"
#include "platform/ui/event.h"
#include "platform/ui/keyboard_layout.h"

namespace vigilix {

namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

const platform::Logger& log() {
  static const platform::Logger logger{"GlobalShortcut"};
  return logger;
}

// A whole number held by a stored value: an integer, or a real without a
// fraction. A Bool is never a number.
std::optional<std::int64_t> wholeNumber(const PropertyValue& value) {
  if (value.isInteger()) return std::get<std::int64_t>(value.value);
  if (value.isReal()) {
    double d = std::get<double>(value.value);
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> wholeNumber(const PropertyDictionary& dict, const char* key) {
  auto it = dict.find(key);
  if (it == dict.end()) return std::nullopt;
  return wholeNumber(it->second);
}

// Keys by the names the desktop's toolkit writes in a shortcut; the
// keypad's keys as "Num+" and their character.
std::string keyName(std::uint16_t keyCode) {
  static const std::map<std::uint16_t, const char*> named{
      {36, "Return"},    {48, "Tab"},   {49, "Space"},  {51, "Backspace"}, {53, "Esc"},
      {117, "Del"},      {114, "Ins"},  {115, "Home"},  {119, "End"},      {116, "PgUp"},
      {121, "PgDown"},   {123, "Left"}, {124, "Right"}, {125, "Down"},     {126, "Up"},
      {76, "Num+Enter"}, {122, "F1"},   {120, "F2"},    {99, "F3"},        {118, "F4"},
      {96, "F5"},        {97, "F6"},    {98, "F7"},     {100, "F8"},       {101, "F9"},
      {109, "F10"},      {103, "F11"},  {111, "F12"},   {105, "F13"},      {107, "F14"},
      {113, "F15"},      {106, "F16"},  {64, "F17"},    {79, "F18"},       {80, "F19"},
      {90, "F20"},
  };
  if (auto it = named.find(keyCode); it != named.end()) return it->second;
  static const std::set<std::uint16_t> keypad{65, 67, 69, 75, 78, 81, 82, 83,
                                              84, 85, 86, 87, 88, 89, 91, 92};
  const std::string name = platform::keyNameForKeyCode(keyCode);
  return keypad.contains(keyCode) ? "Num+" + name : name;
}

}  // namespace

VGXGlobalShortcutCenter& VGXGlobalShortcutCenter::shared() {
  VIGILIX_DCHECK_MAIN_THREAD();
  static constinit platform::SharedInstance<VGXGlobalShortcutCenter> instance{[] {
    return create(platform::UserDefaults::standard(), platform::HotKeyService::current());
  }};
  return instance.get();
}

std::shared_ptr<VGXGlobalShortcutCenter> VGXGlobalShortcutCenter::create(
    platform::UserDefaults& defaults, platform::HotKeyService& hotKeys, ToggleAction toggle) {
  VIGILIX_DCHECK_MAIN_THREAD();
  return std::make_shared<VGXGlobalShortcutCenter>(Passkey{}, defaults, hotKeys, std::move(toggle));
}

VGXGlobalShortcutCenter::VGXGlobalShortcutCenter(Passkey, platform::UserDefaults& defaults,
                                                 platform::HotKeyService& hotKeys,
                                                 ToggleAction toggle)
    : defaults_(defaults), hotKeys_(hotKeys), toggle_(std::move(toggle)) {}

VGXGlobalShortcutCenter::~VGXGlobalShortcutCenter() {
  // A centre that goes away (between tests) leaves nothing registered.
  unregisterHotKey();
  if (handlerRef_) hotKeys_.removeEventHandler(*handlerRef_);
}

std::optional<VGXShortcut> VGXGlobalShortcutCenter::savedShortcut() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto dict = defaults_.dictionaryValue(kGlobalShortcutDefaultsKey);
  if (!dict) return std::nullopt;
  auto keyCode = wholeNumber(*dict, "keyCode");
  auto modifiers = wholeNumber(*dict, "modifiers");
  // A negative key code is as unusable as one above 65535.
  if (!keyCode || *keyCode < 0 || *keyCode > 0xFFFF) return std::nullopt;
  if (!modifiers || *modifiers < 0) return std::nullopt;
  return VGXShortcut{static_cast<std::uint16_t>(*keyCode), static_cast<std::uint64_t>(*modifiers)};
}

std::uint32_t VGXGlobalShortcutCenter::hotKeyModifiers(std::uint64_t flags) {
  std::uint32_t bits = 0;
  if (flags & platform::ModifierFlags::Command) bits |= platform::HotKeyModifiers::Command;
  if (flags & platform::ModifierFlags::Shift) bits |= platform::HotKeyModifiers::Shift;
  if (flags & platform::ModifierFlags::Option) bits |= platform::HotKeyModifiers::Option;
  if (flags & platform::ModifierFlags::Control) bits |= platform::HotKeyModifiers::Control;
  return bits;
}

void VGXGlobalShortcutCenter::unregisterHotKey() {
  if (!hotKeyRef_) return;
  hotKeys_.unregisterEventHotKey(*hotKeyRef_);
  hotKeyRef_.reset();
}

void VGXGlobalShortcutCenter::installHandlerIfNeeded() {
  if (handlerRef_) return;
  auto installed = hotKeys_.installEventHandler(
      {platform::EventTypeSpec{platform::kEventClassKeyboard, platform::kEventHotKeyPressed}},
      [weak = weak_from_this()](const platform::HotKeyEvent&) {
        // Any thread: only hand the toggle to the main queue.
        platform::onMain(weak, [](VGXGlobalShortcutCenter& center) {
          if (center.toggle_) center.toggle_();
        });
        return platform::kNoErr;
      });
  if (installed) handlerRef_ = *installed;
}

platform::OSStatus VGXGlobalShortcutCenter::registerShortcut(std::uint32_t keyCode,
                                                             std::uint64_t modifiers) {
  unregisterHotKey();
  if (registrationOverride_)
    return registrationOverride_(keyCode, modifiers) ? platform::kNoErr
                                                     : platform::kEventHotKeyExistsErr;
  installHandlerIfNeeded();
  auto ref = hotKeys_.registerEventHotKey(keyCode & 0xFFFF, hotKeyModifiers(modifiers), kHotKeyID);
  if (!ref) return ref.error();
  hotKeyRef_ = *ref;
  return platform::kNoErr;
}

std::string VGXGlobalShortcutCenter::failureMessage(platform::OSStatus status) {
  // Only a grab another program holds is "in use"; the others say what the
  // desktop could not do.
  if (status == platform::kEventHotKeyExistsErr)
    return platform::localized("This shortcut is already in use. Choose a different one.",
                               "Warning when a global shortcut cannot be registered");
  if (status == platform::kEventHotKeyInvalidErr)
    return platform::localized(
        "This keyboard has no key or modifier for this shortcut. Choose a different one.",
        "Warning when a global shortcut names a key the keyboard lacks");
  return platform::localized(
      "The desktop couldn't register this shortcut right now. Choose a different one or try "
      "again.",
      "Warning when the desktop refuses a global shortcut for another reason");
}

void VGXGlobalShortcutCenter::start() {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto saved = savedShortcut();
  if (!saved) {
    unregisterHotKey();
    return;
  }
  const platform::OSStatus status = registerShortcut(saved->keyCode, saved->modifierFlags);
  if (status == platform::kEventHotKeyExistsErr) {
    conflictMessage_ = platform::localized(
        "Your shortcut is in use by another app, so it isn't active right now.",
        "Warning when the saved global shortcut cannot be registered at launch");
  } else if (status != platform::kNoErr) {
    conflictMessage_ = platform::localized(
        "Your shortcut can't be registered on this desktop, so it isn't active right now.",
        "Warning when the saved global shortcut cannot be registered at launch for another "
        "reason");
  }
}

bool VGXGlobalShortcutCenter::setShortcut(std::uint32_t keyCode, std::uint64_t modifiers) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto previous = savedShortcut();
  const platform::OSStatus status = registerShortcut(keyCode, modifiers);
  if (status == platform::kNoErr) {
    PropertyDictionary stored{
        {"keyCode", PropertyValue(static_cast<std::int64_t>(keyCode & 0xFFFF))},
        {"modifiers", PropertyValue(static_cast<std::int64_t>(modifiers))}};
    defaults_.set(kGlobalShortcutDefaultsKey, PropertyValue(std::move(stored)));
    conflictMessage_.reset();
    log().info("The global shortcut is {}.", displayString(keyCode & 0xFFFF, modifiers));
    return true;
  }
  if (previous &&
      registerShortcut(previous->keyCode, previous->modifierFlags) != platform::kNoErr) {
    clearShortcut();
    conflictMessage_ =
        status == platform::kEventHotKeyExistsErr
            ? "This shortcut is already in use, and your previous shortcut couldn't be restored. "
              "Record a new one."
            : "This shortcut couldn't be registered, and neither could your previous shortcut. "
              "Record a new one.";
    return false;
  }
  conflictMessage_ = failureMessage(status);
  log().info("The global shortcut {} was refused ({}).", displayString(keyCode & 0xFFFF, modifiers),
             status);
  return false;
}

void VGXGlobalShortcutCenter::clearShortcut() {
  VIGILIX_DCHECK_MAIN_THREAD();
  unregisterHotKey();
  defaults_.remove(kGlobalShortcutDefaultsKey);
  conflictMessage_.reset();
}

std::string VGXGlobalShortcutCenter::displayString(std::uint16_t keyCode, std::uint64_t modifiers) {
  // In the toolkit's order and words: Super is Meta there.
  std::string text;
  if (modifiers & platform::ModifierFlags::Command) text += "Meta+";
  if (modifiers & platform::ModifierFlags::Control) text += "Ctrl+";
  if (modifiers & platform::ModifierFlags::Option) text += "Alt+";
  if (modifiers & platform::ModifierFlags::Shift) text += "Shift+";
  return text + keyName(keyCode);
}

}  // namespace vigilix
