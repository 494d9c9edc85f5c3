#include "agentsettings/agent_install_sheet.h"

#include <algorithm>

#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/ui/stack_view.h"

namespace vigilix {

namespace {

using platform::localized;
using platform::StackView;
using platform::TextField;

constexpr double kMargin = 20;
constexpr double kSpacing = 12;
// The planned text's box before the sheet grows to its minimum size.
constexpr double kPlannedHeight = 140;

// The body's size, never under the sheet's least.
platform::Size fittedSize(const StackView& body) {
  const platform::Size fitting = body.fittingSize();
  return {std::max(fitting.width, VGXAgentInstallSheet::kMinimumWidth),
          std::max(fitting.height, VGXAgentInstallSheet::kMinimumHeight)};
}

std::shared_ptr<TextField> selectableLabel(const std::string& text) {
  auto label = TextField::labelWithString(text);
  label->setSelectable(true);
  return label;
}

}  // namespace

VGXAgentInstallSheet::VGXAgentInstallSheet(VGXAgentInstallSheetModel sheet,
                                           const std::shared_ptr<VGXAgentSettingsModel>& model,
                                           std::function<void()> dismiss)
    : sheet_(std::move(sheet)),
      title_(TextField::labelWithString(
          sheet_.isUpdate ? localized("Update\u2026", "Agent hook update sheet title")
                          : localized("Install Hooks", "Agent hook install sheet title"))),
      path_(selectableLabel(sheet_.path)),
      planned_(selectableLabel(sheet_.planned)),
      cancel_(platform::Button::withTitle(localized("Cancel", "Agent hook sheet cancel"))),
      confirm_(platform::Button::withTitle(
          sheet_.isUpdate ? localized("Update", "Agent hook sheet confirm update")
                          : localized("Install", "Agent hook sheet confirm install"))) {
  title_->setFont(platform::Font::title());
  path_->setTextColor(platform::Color::secondaryLabel());
  // Paths and entries read as written, never broken mid-path.
  planned_->setTextBlock(true);
  planned_->setFrameSize({0, kPlannedHeight});

  cancel_->setKeyEquivalent(platform::KeyEquivalent::Escape);
  cancel_->setAction([dismiss](platform::Control&) { dismiss(); });
  const std::weak_ptr<VGXAgentSettingsModel> weak = model;
  confirm_->setAction([weak, dismiss, tool = sheet_.tool](platform::Control&) {
    if (const auto owner = weak.lock()) owner->install(tool);
    dismiss();
  });

  auto buttons = StackView::make(StackView::Orientation::Horizontal,
                                 {std::make_shared<platform::SpacerView>(), cancel_, confirm_});
  std::vector<std::shared_ptr<platform::View>> parts{title_, path_, planned_};
  if (!sheet_.leftOut.empty()) {
    leftOut_ = TextField::labelWithString(sheet_.leftOut);
    leftOut_->setTextColor(platform::Color::secondaryLabel());
    leftOut_->setMaximumNumberOfLines(0);
    parts.push_back(leftOut_);
  }
  if (!sheet_.programs.empty()) {
    programs_ = selectableLabel(sheet_.programs);
    programs_->setTextColor(platform::Color::secondaryLabel());
    programs_->setMaximumNumberOfLines(0);
    parts.push_back(programs_);
  }
  parts.push_back(buttons);
  auto body = StackView::make(StackView::Orientation::Vertical, parts);
  body->setAlignment(StackView::Alignment::Fill);
  body->setSpacing(kSpacing);
  body->setEdgeInsets({kMargin, kMargin, kMargin, kMargin});

  window_ = std::make_shared<platform::Window>(platform::Rect({0, 0}, fittedSize(*body)),
                                               platform::WindowStyle::Titled);
  window_->setFitsContent([shown = std::weak_ptr(body)](platform::Window& window) {
    if (const auto content = shown.lock()) window.setContentSize(fittedSize(*content));
  });
  // Titled as it is headed: the title is what a screen reader says first.
  window_->setTitle(title_->stringValue());
  // What changes where, read as it opens: the entries themselves are a block to read on.
  std::string change = platform::fillPlaceholders(
      sheet_.isUpdate
          ? localized("Updates the Vigilix hooks for %@ in %@.", "Agent hook sheet description")
          : localized("Adds the Vigilix hooks for %@ to %@.", "Agent hook sheet description"),
      {displayName(sheet_.tool), sheet_.path});
  if (!sheet_.leftOut.empty()) change += " " + sheet_.leftOut;
  window_->setAccessibilityDescription(change);
  window_->setContentView(body);
  window_->setDefaultButton(confirm_);
}

}  // namespace vigilix
