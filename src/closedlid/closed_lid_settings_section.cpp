#include "closedlid/closed_lid_settings_section.h"

#include <algorithm>

#include "platform/base/localized.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

namespace {

using platform::localized;

std::shared_ptr<platform::PopUpButton> choice(const std::string& label) {
  auto button = std::make_shared<platform::PopUpButton>();
  button->setAccessibilityLabel(label);
  return button;
}

// The choices' labels, `current` chosen; a value that is none of them shows
// as itself after them.
void showChoice(platform::PopUpButton& button, const std::vector<VGXClosedLidChoice>& choices,
                int current, bool managed) {
  std::vector<std::string> titles;
  for (const VGXClosedLidChoice& each : choices) titles.push_back(each.label);
  const auto at = std::ranges::find(choices, current, &VGXClosedLidChoice::value);
  if (at == choices.end()) titles.push_back(std::to_string(current));
  button.setItems(std::move(titles), static_cast<int>(at - choices.begin()));
  button.setEnabled(!managed);
}

// The value of the choice the user made; none for the odd value shown after them.
std::optional<int> chosen(const platform::PopUpButton& button,
                          const std::vector<VGXClosedLidChoice>& choices) {
  const int index = button.indexOfSelectedItem();
  if (index < 0 || index >= static_cast<int>(choices.size())) return std::nullopt;
  return choices[static_cast<std::size_t>(index)].value;
}

}  // namespace

std::shared_ptr<VGXClosedLidSettingsSection> VGXClosedLidSettingsSection::make(
    VGXClosedLidController& controller, platform::UserDefaults& defaults,
    VGXClosedLidSettingsModel::Actions actions) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto section =
      std::make_shared<VGXClosedLidSettingsSection>(controller, defaults, std::move(actions));
  section->build();
  return section;
}

VGXClosedLidSettingsSection::VGXClosedLidSettingsSection(VGXClosedLidController& controller,
                                                         platform::UserDefaults& defaults,
                                                         VGXClosedLidSettingsModel::Actions actions)
    : model_(controller, defaults, std::move(actions)),
      section_(localized("Closed Lid", "closed-lid section")) {}

void VGXClosedLidSettingsSection::build() {
  std::weak_ptr<VGXClosedLidSettingsSection> weak =
      std::static_pointer_cast<VGXClosedLidSettingsSection>(shared_from_this());
  // Each control calls the model, then the section shows what came of it.
  auto act = [weak](auto call) {
    return platform::weakly(weak,
                            [call](VGXClosedLidSettingsSection& self, platform::Control& sender) {
                              call(self, sender);
                              self.render();
                            });
  };

  switch_ = platform::CheckBox::withTitle(
      localized(std::string(VGXLidModel::kMenuItemTitle), "closed-lid section"));
  switch_->setAction(act([](VGXClosedLidSettingsSection& self, platform::Control& sender) {
    self.model_.setSwitch(static_cast<platform::CheckBox&>(sender).isOn());
  }));
  reason_ = secondaryLine("");
  askAgain_ = platform::Button::withTitle(
      localized("Ask for the Administrator Password Again", "closed-lid section"));
  askAgain_->setAction(
      act([](VGXClosedLidSettingsSection& self, platform::Control&) { self.model_.askAgain(); }));
  tryAgain_ = platform::Button::withTitle(localized("Try Again", "closed-lid section"));
  tryAgain_->setAction(
      act([](VGXClosedLidSettingsSection& self, platform::Control&) { self.model_.tryAgain(); }));

  floor_ = choice(localized("Battery Floor", "closed-lid section"));
  floor_->setAction(act([](VGXClosedLidSettingsSection& self, platform::Control&) {
    if (auto value = chosen(*self.floor_, self.model_.state().floorChoices))
      self.model_.chooseFloor(*value);
  }));
  floorRow_ = section_.labeledRow(localized("Battery Floor", "closed-lid section"), {floor_});
  cap_ = choice(localized("On Battery, Stop After", "closed-lid section"));
  cap_->setAction(act([](VGXClosedLidSettingsSection& self, platform::Control&) {
    if (auto value = chosen(*self.cap_, self.model_.state().capChoices))
      self.model_.chooseCap(*value);
  }));
  capRow_ = section_.labeledRow(localized("On Battery, Stop After", "closed-lid section"), {cap_});
  floorManaged_ = secondaryLine(localized("Managed by your organization.", "closed-lid section"));
  capManaged_ = secondaryLine(localized("Managed by your organization.", "closed-lid section"));
  heatNote_ = secondaryLine(localized(std::string(VGXLidModel::kHeatNote), "closed-lid section"));
  // Of the whole section, not of the picker above it.
  heatNote_->setAccessibilitySubrole(platform::AccessibilitySubrole::Note);
  endSession_ = platform::CheckBox::withTitle(
      localized("End Manual Session When I Open the Lid", "closed-lid section"));
  endSession_->setAction(act([](VGXClosedLidSettingsSection& self, platform::Control& sender) {
    self.model_.setEndSessionOnLidOpen(static_cast<platform::CheckBox&>(sender).isOn());
  }));
  remove_ = platform::Button::withTitle(localized("Remove Helper…", "closed-lid section"));
  remove_->setAction(
      act([](VGXClosedLidSettingsSection& self, platform::Control&) { self.model_.remove(); }));
  removeRetry_ = platform::Button::withTitle(
      localized("Couldn't remove the helper — Try Again", "closed-lid section"));
  removeRetry_->setAction(act(
      [](VGXClosedLidSettingsSection& self, platform::Control&) { self.model_.retryRemoval(); }));

  for (const auto& view : std::vector<std::shared_ptr<platform::View>>{
           switch_, reason_, askAgain_, tryAgain_, floorRow_, floorManaged_, capRow_, capManaged_,
           heatNote_, endSession_, remove_, removeRetry_})
    section_.addRow(view);
  section_.setFooter(localized(std::string(VGXLidModel::kLockNote), "closed-lid section"));
  // Both are about the section's switch, and read with it.
  heatNote_->setAccessibilityDescribes({switch_});
  section_.footer()->setAccessibilityDescribes({switch_});
  addSubview(section_.view());

  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      kVGXClosedLidDidChangeNotification, nullptr, &platform::DispatchQueue::main(),
      platform::weakly(weak, [](VGXClosedLidSettingsSection& self) { self.render(); }));
  render();
}

void VGXClosedLidSettingsSection::render() {
  VIGILIX_DCHECK_MAIN_THREAD();
  model_.refresh();
  const VGXClosedLidSectionState& s = model_.state();
  setHidden(!s.visible);
  const bool full = s.visible && !s.removalOnly;
  switch_->setHidden(!full);
  switch_->setState(s.switchOn ? platform::ControlStateValue::On
                               : platform::ControlStateValue::Off);
  switch_->setEnabled(s.switchEnabled);
  reason_->setHidden(!full || !s.reason);
  reason_->setStringValue(s.reason.value_or(""));
  askAgain_->setHidden(!full || !s.showAskAgain);
  tryAgain_->setHidden(!full || !s.showTryAgain);
  floorRow_->setHidden(!full);
  showChoice(*floor_, s.floorChoices, s.batteryFloor, s.floorManaged);
  floorManaged_->setHidden(!full || !s.floorManaged);
  capRow_->setHidden(!full);
  showChoice(*cap_, s.capChoices, s.batteryCapHours, s.capManaged);
  capManaged_->setHidden(!full || !s.capManaged);
  heatNote_->setHidden(!full);
  endSession_->setHidden(!full);
  endSession_->setState(s.endSessionOnLidOpen ? platform::ControlStateValue::On
                                              : platform::ControlStateValue::Off);
  remove_->setHidden(!s.showRemove);
  removeRetry_->setHidden(!s.showRemoveRetry);
  // Rows come and go: the pane's sections below move with them.
  invalidateIntrinsicContentSize();
}

platform::Size VGXClosedLidSettingsSection::intrinsicContentSize() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return section_.view()->fittingSize();
}

void VGXClosedLidSettingsSection::layout() {
  VIGILIX_DCHECK_MAIN_THREAD();
  section_.view()->setFrame(bounds());
}

}  // namespace vigilix
