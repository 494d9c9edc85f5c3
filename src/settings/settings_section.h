#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/stack_view.h"
#include "platform/ui/text_field.h"

namespace vigilix {

struct VGXSettingsLabelColumn;

// One titled group of a settings pane: a header, its rows in the style's
// group frame, and under the frame a footer about the whole section, which
// may be empty and is drawn again when a policy changes.
class VGXSettingsSection {
 public:
  explicit VGXSettingsSection(const std::optional<std::string>& header);

  const std::shared_ptr<platform::StackView>& view() const { return view_; }
  void addRow(const std::shared_ptr<platform::View>& row);
  void setRowSpacing(double spacing) { rows_->setSpacing(spacing); }
  // A row of a label and the controls it names, to add with addRow. The
  // section's labelled rows start their controls at one x, past its widest
  // label, as a form's value column does. A label that stands before words
  // rather than a control is read with `readWith`.
  std::shared_ptr<platform::StackView> labeledRow(
      const std::string& label, const std::vector<std::shared_ptr<platform::View>>& controls,
      const std::shared_ptr<platform::View>& readWith = nullptr);
  // Hidden while there is no text.
  void setFooter(const std::optional<std::string>& text);
  const std::shared_ptr<platform::TextField>& footer() const { return footer_; }

 private:
  std::shared_ptr<platform::StackView> view_;
  std::shared_ptr<platform::StackView> rows_;
  std::shared_ptr<platform::TextField> footer_;
  std::shared_ptr<VGXSettingsLabelColumn> labels_;
};

// A wrapping line in the secondary style.
std::shared_ptr<platform::TextField> secondaryLine(const std::string& text);

}  // namespace vigilix
