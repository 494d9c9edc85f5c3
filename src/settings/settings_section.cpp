#include "settings/settings_section.h"

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "settings/settings_layout.h"

namespace vigilix {

namespace {
constexpr double kTextWidth = VGXSettingsLayout::width - 60;
// Room between the group's frame and its rows.
constexpr platform::EdgeInsets kRowInsets{8, 10, 8, 10};
}  // namespace

std::shared_ptr<platform::TextField> secondaryLine(const std::string& text) {
  auto line = platform::TextField::labelWithString(text);
  line->setTextColor(platform::Color::secondaryLabel());
  line->setFont(platform::Font::systemFont(platform::Font::smallSystemFontSize()));
  line->setMaximumNumberOfLines(0);
  line->setPreferredMaxLayoutWidth(kTextWidth);
  return line;
}

VGXSettingsSection::VGXSettingsSection(const std::optional<std::string>& header)
    : view_(std::make_shared<platform::StackView>(platform::StackView::Orientation::Vertical)),
      rows_(std::make_shared<platform::StackView>(platform::StackView::Orientation::Vertical)),
      footer_(secondaryLine("")) {
  view_->setSpacing(6);
  view_->setAlignment(platform::StackView::Alignment::Fill);
  if (header) {
    auto title = platform::TextField::labelWithString(*header);
    title->setFont(platform::Font::headlineFont());
    title->setAccessibilityRole(platform::AccessibilityRole::Heading);
    view_->addArrangedSubview(title);
  }
  rows_->setSpacing(6);
  rows_->setEdgeInsets(kRowInsets);
  rows_->setDrawsGroupFrame(true);
  rows_->setHidden(true);  // until it has a row
  view_->addArrangedSubview(rows_);
  footer_->setHidden(true);
  view_->addArrangedSubview(footer_);
}

void VGXSettingsSection::addRow(const std::shared_ptr<platform::View>& row) {
  rows_->addArrangedSubview(row);
  rows_->setHidden(false);
}

void VGXSettingsSection::setFooter(const std::optional<std::string>& text) {
  footer_->setStringValue(text.value_or(""));
  footer_->setHidden(!text || text->empty());
  view_->setNeedsLayout(true);
}

}  // namespace vigilix
