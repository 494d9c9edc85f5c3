#include "menubar/global_shortcut_center.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/event.h"
#include "platform/ui/keyboard_layout.h"
#include "testing/fake_hot_keys.h"
#include "testing/test_platform.h"
#include "testing/test_user_defaults.h"

namespace vigilix {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;
namespace Flags = platform::ModifierFlags;
namespace Bits = platform::HotKeyModifiers;

constexpr std::uint16_t kK = 40;
constexpr std::uint16_t kJ = 38;
constexpr const char* kInUse = "This shortcut is already in use. Choose a different one.";
constexpr const char* kNotRestored =
    "This shortcut is already in use, and your previous shortcut couldn't be restored. Record a "
    "new one.";
constexpr const char* kInactiveAtLaunch =
    "Your shortcut is in use by another app, so it isn't active right now.";

class GlobalShortcutCenterTest : public ::testing::Test {
 protected:
  GlobalShortcutCenterTest()
      : center(VGXGlobalShortcutCenter::create(defaults, hotKeys, [this] { ++toggles; })) {}

  std::optional<PropertyValue> stored() const {
    return defaults.object(kGlobalShortcutDefaultsKey);
  }
  void store(PropertyDictionary dict) { defaults.set(kGlobalShortcutDefaultsKey, dict); }

  testing::TestPlatform platform;
  testing::FakeHotKeys hotKeys;
  testing::TestUserDefaults defaults;
  int toggles = 0;
  std::shared_ptr<VGXGlobalShortcutCenter> center;
};

TEST_F(GlobalShortcutCenterTest, SettingRegistersAndStoresTheExactForm) {
  ASSERT_TRUE(center->setShortcut(kK, Flags::Command | Flags::Shift));
  EXPECT_EQ(stored(), PropertyValue(PropertyDictionary{{"keyCode", 40}, {"modifiers", 1179648}}));
  EXPECT_TRUE(hotKeys.isRegistered(kK, 768));
  ASSERT_EQ(hotKeys.registrations().size(), 1u);
  EXPECT_EQ(hotKeys.registrations()[0].identity.signature, 0x5647584Cu);  // "VGXL"
  EXPECT_EQ(hotKeys.registrations()[0].identity.id, 1u);
  EXPECT_EQ(center->savedShortcut(), (VGXShortcut{kK, Flags::Command | Flags::Shift}));
  EXPECT_FALSE(center->conflictMessage());

  // A key code beyond 16 bits keeps its low 16 bits, in the store and in
  // the registration; the old hot key is given up.
  ASSERT_TRUE(center->setShortcut(0x10000 + kJ, Flags::Control));
  EXPECT_EQ(stored(), PropertyValue(PropertyDictionary{{"keyCode", 38}, {"modifiers", 262144}}));
  EXPECT_TRUE(hotKeys.isRegistered(kJ, Bits::Control));
  EXPECT_FALSE(hotKeys.isRegistered(kK, 768));
}

TEST_F(GlobalShortcutCenterTest, MapsModifierFlagsToHotKeyBits) {
  EXPECT_EQ(VGXGlobalShortcutCenter::hotKeyModifiers(Flags::Command | Flags::Shift), 768u);
  EXPECT_EQ(VGXGlobalShortcutCenter::hotKeyModifiers(Flags::Command | Flags::Shift | Flags::Option),
            2816u);
  EXPECT_EQ(VGXGlobalShortcutCenter::hotKeyModifiers(Flags::Control), 4096u);
  EXPECT_EQ(VGXGlobalShortcutCenter::hotKeyModifiers(Flags::CapsLock | Flags::Function), 0u);
}

// A shortcut another program holds is refused: the previous one stays if it is still free, and is
// cleared if it cannot be restored.
TEST_F(GlobalShortcutCenterTest,
       ATakenShortcutKeepsTheFreePreviousOneOrClearsItIfItCannotBeRestored) {
  struct Row {
    const char* name;
    bool previous;
    bool previousTaken;
    const char* message;
  };
  const Row rows[] = {
      {"no previous shortcut", false, false, kInUse},
      {"a free previous shortcut", true, false, kInUse},
      {"a previous shortcut taken meanwhile", true, true, kNotRestored},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakeHotKeys rowHotKeys;
    testing::TestUserDefaults rowDefaults;
    auto rowCenter = VGXGlobalShortcutCenter::create(rowDefaults, rowHotKeys);
    if (row.previous) {
      ASSERT_TRUE(rowCenter->setShortcut(kK, Flags::Command));
    }
    if (row.previousTaken) rowHotKeys.takeElsewhere(kK, Bits::Command);
    rowHotKeys.takeElsewhere(kJ, Bits::Command);
    EXPECT_FALSE(rowCenter->setShortcut(kJ, Flags::Command));
    EXPECT_EQ(rowCenter->conflictMessage(), row.message);
    const bool kept = row.previous && !row.previousTaken;
    EXPECT_EQ(rowCenter->isRegistered(), kept);
    EXPECT_EQ(rowHotKeys.isRegistered(kK, Bits::Command), kept);
    EXPECT_EQ(rowHotKeys.registrations().size(), kept ? 1u : 0u);
    EXPECT_EQ(rowCenter->savedShortcut(),
              kept ? std::optional(VGXShortcut{kK, Flags::Command}) : std::nullopt);
    EXPECT_EQ(rowDefaults.object(kGlobalShortcutDefaultsKey).has_value(), kept);
    // The next success clears the message.
    EXPECT_TRUE(rowCenter->setShortcut(kJ, Flags::Option));
    EXPECT_FALSE(rowCenter->conflictMessage());
  }
}

// A service that refuses every registration with one status.
class RefusingHotKeys : public platform::InProcessHotKeyService {
 public:
  explicit RefusingHotKeys(platform::OSStatus status) : status_(status) {}
  std::expected<platform::EventHotKeyRef, platform::OSStatus> registerEventHotKey(
      std::uint32_t, std::uint32_t, platform::EventHotKeyID) override {
    return std::unexpected(status_);
  }

 private:
  platform::OSStatus status_;
};

// Only a combination another program holds is "in use"; other refusals say
// what failed, when setting and at launch.
TEST(GlobalShortcutRefusal, SaysWhatFailed) {
  testing::TestPlatform platform;
  struct Row {
    const char* name;
    platform::OSStatus status;
    const char* whenSet;
    const char* atLaunch;
  };
  const Row rows[] = {
      {"held by another program", platform::kEventHotKeyExistsErr, kInUse, kInactiveAtLaunch},
      {"a key or modifier the keyboard lacks", platform::kEventHotKeyInvalidErr,
       "This keyboard has no key or modifier for this shortcut. Choose a different one.",
       "Your shortcut can't be registered on this desktop, so it isn't active right now."},
      {"the display refused otherwise", platform::kEventNotHandledErr,
       "The desktop couldn't register this shortcut right now. Choose a different one or try "
       "again.",
       "Your shortcut can't be registered on this desktop, so it isn't active right now."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RefusingHotKeys hotKeys(row.status);
    testing::TestUserDefaults defaults;
    auto center = VGXGlobalShortcutCenter::create(defaults, hotKeys);
    EXPECT_FALSE(center->setShortcut(kK, Flags::Control | Flags::Option));
    EXPECT_EQ(center->conflictMessage(), row.whenSet);
    EXPECT_FALSE(defaults.object(kGlobalShortcutDefaultsKey));
    defaults.set(kGlobalShortcutDefaultsKey,
                 PropertyDictionary{{"keyCode", 40}, {"modifiers", 0xC0000}});
    center->start();
    EXPECT_EQ(center->conflictMessage(), row.atLaunch);
  }
}

TEST_F(GlobalShortcutCenterTest, StartRegistersTheSavedShortcutOrReportsItInactive) {
  center->start();
  EXPECT_TRUE(hotKeys.registrations().empty());
  EXPECT_FALSE(center->conflictMessage());

  store({{"keyCode", 40}, {"modifiers", 1048576}});
  hotKeys.takeElsewhere(kK, Bits::Command);
  center->start();
  EXPECT_EQ(center->conflictMessage(), kInactiveAtLaunch);
  EXPECT_TRUE(stored());  // inactive, not forgotten
  EXPECT_FALSE(center->isRegistered());

  // Once free, a later start registers it and leaves the message as it was.
  hotKeys.releaseElsewhere(kK, Bits::Command);
  center->start();
  EXPECT_TRUE(hotKeys.isRegistered(kK, Bits::Command));
  EXPECT_EQ(center->conflictMessage(), kInactiveAtLaunch);

  // A start with nothing saved gives up what is registered.
  defaults.remove(kGlobalShortcutDefaultsKey);
  center->start();
  EXPECT_TRUE(hotKeys.registrations().empty());
}

TEST_F(GlobalShortcutCenterTest, OnlyWellFormedStoredShortcutsCount) {
  const std::pair<PropertyValue, std::optional<VGXShortcut>> rows[] = {
      {PropertyDictionary{{"keyCode", 70000}, {"modifiers", 1048576}}, std::nullopt},
      {PropertyDictionary{{"keyCode", -1}, {"modifiers", 1048576}}, std::nullopt},
      {PropertyDictionary{{"keyCode", 40}, {"modifiers", -5}}, std::nullopt},
      {PropertyDictionary{{"keyCode", true}, {"modifiers", 1048576}}, std::nullopt},
      {PropertyDictionary{{"keyCode", "40"}, {"modifiers", 1048576}}, std::nullopt},
      {PropertyDictionary{{"modifiers", 1048576}}, std::nullopt},
      {PropertyValue(40), std::nullopt},
      {PropertyDictionary{{"keyCode", 65535}, {"modifiers", 0}}, VGXShortcut{65535, 0}},
      {PropertyDictionary{{"keyCode", 40.0}, {"modifiers", 1048576}},
       VGXShortcut{kK, Flags::Command}},
  };
  for (const auto& [value, shortcut] : rows) {
    SCOPED_TRACE(platform::debugDescription(value));
    defaults.set(kGlobalShortcutDefaultsKey, value);
    EXPECT_EQ(center->savedShortcut(), shortcut);
  }
}

TEST_F(GlobalShortcutCenterTest, ClearForgetsEverythingButTheHandler) {
  hotKeys.takeElsewhere(kJ, Bits::Command);
  ASSERT_TRUE(center->setShortcut(kK, Flags::Command));
  EXPECT_FALSE(center->setShortcut(kJ, Flags::Command));
  center->clearShortcut();
  EXPECT_FALSE(stored());
  EXPECT_FALSE(center->conflictMessage());
  EXPECT_TRUE(hotKeys.registrations().empty());
  EXPECT_EQ(hotKeys.handlerCount(), 1u);
}

TEST_F(GlobalShortcutCenterTest, APressTogglesOnTheMainQueueFromAnyThreadWhileTheCentreLives) {
  ASSERT_TRUE(center->setShortcut(kK, Flags::Control | Flags::Option));
  ASSERT_TRUE(hotKeys.press(kK, Bits::Control | Bits::Option));
  EXPECT_EQ(toggles, 0);  // only scheduled
  platform.runUntilIdle();
  EXPECT_EQ(toggles, 1);

  std::thread dispatcher([&] { hotKeys.press(kK, Bits::Control | Bits::Option); });
  dispatcher.join();
  EXPECT_EQ(toggles, 1);
  platform.runUntilIdle();
  EXPECT_EQ(toggles, 2);

  // A press whose centre is gone by the time it runs does nothing.
  ASSERT_TRUE(hotKeys.press(kK, Bits::Control | Bits::Option));
  center.reset();
  EXPECT_TRUE(hotKeys.registrations().empty());
  EXPECT_EQ(hotKeys.handlerCount(), 0u);
  platform.runUntilIdle();
  EXPECT_EQ(toggles, 2);
}

TEST_F(GlobalShortcutCenterTest, TheRegistrationOverrideStandsInForTheService) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> asked;
  bool accept = true;
  center->setRegistrationOverride([&](std::uint32_t keyCode, std::uint64_t modifiers) {
    asked.emplace_back(keyCode, modifiers);
    return accept;
  });
  EXPECT_TRUE(center->setShortcut(kK, Flags::Command));
  EXPECT_TRUE(hotKeys.registrations().empty());
  EXPECT_EQ(hotKeys.handlerCount(), 0u);
  accept = false;
  EXPECT_FALSE(center->setShortcut(kJ, Flags::Shift));
  // The new one was refused, and so was the attempt to restore K.
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked.back(), (std::pair<std::uint32_t, std::uint64_t>{kK, Flags::Command}));
  EXPECT_EQ(center->conflictMessage(), kNotRestored);
}

// In the desktop's words, as its toolkit writes a key sequence (the Qt
// renderer's tests hold the two side by side), also without a layout.
TEST(GlobalShortcutDisplay, ShowsModifiersInTheToolkitsOrderThenTheKey) {
  testing::TestPlatform platform;
  struct Row {
    const char* name;
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    bool layout;
    const char* shown;
  };
  const Row rows[] = {
      {"Ctrl+Alt with a letter", kK, Flags::Control | Flags::Option, true, "Ctrl+Alt+K"},
      {"all four, Super first as Meta", kK,
       Flags::Command | Flags::Shift | Flags::Option | Flags::Control, true,
       "Meta+Ctrl+Alt+Shift+K"},
      {"the keypad's digits", 87, Flags::Control, true, "Ctrl+Num+5"},
      {"no layout: the key's code", 50, Flags::Command, false, "Meta+Key 50"},
      {"named keys need no layout", 49, 0, false, "Space"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.layout) platform::KeyboardLayout::setCurrent(nullptr);
    EXPECT_EQ(VGXGlobalShortcutCenter::displayString(row.keyCode, row.modifiers), row.shown);
    platform::KeyboardLayout::restoreDefault();
  }
}

}  // namespace
}  // namespace vigilix
