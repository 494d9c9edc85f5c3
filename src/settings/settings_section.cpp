#include "settings/settings_section.h"

#include <algorithm>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "settings/settings_layout.h"

namespace vigilix {

namespace {
constexpr double kTextWidth = VGXSettingsLayout::width - 60;
// Room between the group's frame and its rows.
constexpr platform::EdgeInsets kRowInsets{8, 10, 8, 10};
}  // namespace

// A section's row labels, measured afresh at each layout so that the column
// follows the font and scale the labels are drawn in.
struct VGXSettingsLabelColumn {
  std::vector<std::weak_ptr<platform::TextField>> labels;
  double width() const {
    double widest = 0;
    for (const auto& each : labels) {
      if (auto label = each.lock())
        widest = std::max(widest, platform::StackView::preferredSize(*label).width);
    }
    return widest;
  }
};

namespace {

// A label in its section's column: as wide as the column, the label at its
// leading edge.
class LabelCell : public platform::View {
 public:
  LabelCell(std::shared_ptr<platform::TextField> label,
            std::shared_ptr<const VGXSettingsLabelColumn> column)
      : label_(std::move(label)), column_(std::move(column)) {}
  platform::Size intrinsicContentSize() const override {
    return {column_->width(), platform::StackView::preferredSize(*label_).height};
  }
  void layout() override {
    label_->setFrame(
        platform::Rect(platform::Point{}, platform::StackView::preferredSize(*label_)));
  }

 private:
  std::shared_ptr<platform::TextField> label_;
  std::shared_ptr<const VGXSettingsLabelColumn> column_;
};

}  // namespace

std::shared_ptr<platform::TextField> secondaryLine(const std::string& text) {
  auto line = platform::TextField::labelWithString(text);
  line->setTextColor(platform::Color::secondaryLabel());
  line->setFont(platform::Font::caption());
  line->setMaximumNumberOfLines(0);
  line->setPreferredMaxLayoutWidth(kTextWidth);
  return line;
}

VGXSettingsSection::VGXSettingsSection(const std::optional<std::string>& header)
    : view_(std::make_shared<platform::StackView>(platform::StackView::Orientation::Vertical)),
      rows_(std::make_shared<platform::StackView>(platform::StackView::Orientation::Vertical)),
      footer_(secondaryLine("")),
      labels_(std::make_shared<VGXSettingsLabelColumn>()) {
  view_->setSpacing(6);
  view_->setAlignment(platform::StackView::Alignment::Fill);
  if (header) {
    auto title = platform::TextField::labelWithString(*header);
    title->setFont(platform::Font::headline());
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

std::shared_ptr<platform::StackView> VGXSettingsSection::labeledRow(
    const std::string& label, const std::vector<std::shared_ptr<platform::View>>& controls,
    const std::shared_ptr<platform::View>& readWith) {
  auto text = platform::TextField::labelWithString(label);
  if (readWith) text->setAccessibilityDescribes({readWith});
  labels_->labels.push_back(text);
  auto cell = std::make_shared<LabelCell>(text, labels_);
  cell->addSubview(text);
  auto row = platform::StackView::make(platform::StackView::Orientation::Horizontal, {cell});
  for (const auto& control : controls) row->addArrangedSubview(control);
  row->setAlignment(platform::StackView::Alignment::Center);
  return row;
}

void VGXSettingsSection::setFooter(const std::optional<std::string>& text) {
  footer_->setStringValue(text.value_or(""));
  footer_->setHidden(!text || text->empty());
  view_->setNeedsLayout(true);
}

}  // namespace vigilix
