#include "agentsettings/agent_settings_section.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/fs/path_watch.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

namespace {

using platform::Button;
using platform::Color;
using platform::localized;
using platform::StackView;
using platform::TextField;
using platform::View;
using platform::weakly;
using Case = VGXHookInstallState::Case;
using Orientation = StackView::Orientation;

constexpr double kSectionSpacing = 10;
constexpr double kLineSpacing = 6;

std::shared_ptr<TextField> secondaryLabel(const std::string& text, bool callout = false) {
  auto label = TextField::labelWithString(text);
  label->setTextColor(Color::secondaryLabel());
  label->setMaximumNumberOfLines(0);  // within the section's width
  if (callout) label->setFont(platform::Font::callout());
  return label;
}

void collectTexts(const View& view, std::vector<std::string>& texts) {
  if (const auto* label = dynamic_cast<const TextField*>(&view)) {
    texts.push_back(label->stringValue());
    return;
  }
  if (dynamic_cast<const Button*>(&view)) return;
  for (const auto& child : view.subviews()) collectTexts(*child, texts);
}

void setControlsEnabled(View& view, bool enabled) {
  if (auto* control = dynamic_cast<platform::Control*>(&view)) control->setEnabled(enabled);
  for (const auto& child : view.subviews()) setControlsEnabled(*child, enabled);
}

std::shared_ptr<StackView> column(double spacing) {
  auto stack = std::make_shared<StackView>(Orientation::Vertical);
  stack->setAlignment(StackView::Alignment::Fill);
  stack->setSpacing(spacing);
  return stack;
}

std::vector<std::string> textsOf(const View& view) {
  std::vector<std::string> texts;
  collectTexts(view, texts);
  return texts;
}

}  // namespace

std::shared_ptr<VGXAgentToolRow> VGXAgentToolRow::make(
    VGXAgentTool tool, const std::shared_ptr<VGXAgentSettingsModel>& model) {
  auto row = std::make_shared<VGXAgentToolRow>(tool);
  row->setAlignment(StackView::Alignment::Fill);
  row->setSpacing(kLineSpacing);
  const VGXHookInstallState state = model->state(tool);
  const std::string status = agentHookStatusText(state);

  const auto name = TextField::labelWithString(displayName(tool));
  const auto statusLine = secondaryLabel(status);
  row->addArrangedSubview(StackView::make(
      Orientation::Horizontal, {name, std::make_shared<platform::SpacerView>(), statusLine}));

  const std::weak_ptr<VGXAgentSettingsModel> weak = model;
  auto button = [&](std::string title, std::function<void(VGXAgentSettingsModel&)> act) {
    auto made = Button::withTitle(title);
    // Each row's buttons alike: assistive technology names the tool too.
    const bool opensSheet = title.ends_with("\u2026");
    made->setAccessibilityLabel(title.substr(0, opensSheet ? title.size() - 3 : title.size()) +
                                " " + displayName(tool) + " hooks" + (opensSheet ? "\u2026" : ""));
    // The row's status, which a screen reader reads with the button Tab reaches.
    made->setAccessibilityValue(status);
    made->setAction(weakly(weak, std::move(act)));
    made->setEnabled(!model->isBusy(tool));
    row->buttons_.push_back(made);
  };
  auto installSheet = [&] {
    button(localized("Install\u2026", "Agent hook install sheet"),
           [tool](VGXAgentSettingsModel& m) { m.prepareSheet(tool, false); });
  };
  auto remove = [&] {
    button(localized("Remove", "Agent hook remove"),
           [tool](VGXAgentSettingsModel& m) { m.remove(tool); });
  };
  switch (state.kind) {
    case Case::notFound:
    case Case::notInstalled:
      installSheet();
      break;
    case Case::installed:
      remove();
      break;
    case Case::needsUpdate:
      button(localized("Update", "Agent hook update opens a sheet"),
             [tool](VGXAgentSettingsModel& m) { m.prepareSheet(tool, true); });
      remove();
      break;
    case Case::error:
      installSheet();
      remove();
      break;
  }
  row->addArrangedSubview(
      StackView::make(Orientation::Horizontal, {row->buttons_.begin(), row->buttons_.end()}));

  // The tool's name and status are the buttons' own words; its notes are read with them.
  name->setAccessibilityLabelFor(row->buttons_.front());
  statusLine->setAccessibilityLabelFor(row->buttons_.front());
  const auto note = [&](const std::string& text) {
    auto line = secondaryLabel(text, true);
    line->setAccessibilityDescribes({row->buttons_.front()});
    row->addArrangedSubview(line);
  };
  const std::string blocked = model->blockedNote(tool);
  // Only versions that ask for trust; a changed command's own note says it instead.
  if (model->asksForTrust(tool) && blocked.empty()) {
    note(localized("Trust the hooks once in Codex with /hooks.",
                   "Codex /hooks note, shown once on the Codex row"));
  }
  if (!blocked.empty()) note(blocked);
  if (const auto error = model->errors().find(tool); error != model->errors().end()) {
    note(error->second);
  }

  row->setAccessibilityElement(true);
  row->setAccessibilityRole(platform::AccessibilityRole::Group);
  row->setAccessibilityLabel(displayName(tool));
  row->setAccessibilityValue(status);
  return row;
}

std::vector<std::string> VGXAgentToolRow::texts() const { return textsOf(*this); }

std::shared_ptr<VGXAgentSettingsSection> VGXAgentSettingsSection::make(
    VGXAgentSettingsModel::Environment environment, platform::DescriptorSources* sources) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto section = std::make_shared<VGXAgentSettingsSection>(
      VGXAgentSettingsModel::make(std::move(environment)));
  section->sources_ = sources != nullptr ? sources : &platform::DescriptorSources::main();
  const std::weak_ptr<VGXAgentSettingsSection> weak = section;
  section->model_->setOnChange(
      weakly(weak, [](VGXAgentSettingsSection& shown) { shown.rebuild(); }));
  section->rebuild();
  return section;
}

VGXAgentSettingsSection::VGXAgentSettingsSection(std::shared_ptr<VGXAgentSettingsModel> model)
    : model_(std::move(model)),
      body_(column(kSectionSpacing)),
      header_(TextField::labelWithString(localized("AI Agents", "Agent settings section header"))),
      content_(column(kSectionSpacing)),
      footer_(column(kLineSpacing)) {
  header_->setFont(platform::Font::headline());
  header_->setAccessibilityRole(platform::AccessibilityRole::Heading);
  for (const auto& view :
       std::initializer_list<std::shared_ptr<View>>{header_, content_, footer_}) {
    body_->addArrangedSubview(view);
  }
  addSubview(body_);
}

VGXAgentSettingsSection::~VGXAgentSettingsSection() = default;

void VGXAgentSettingsSection::layout() {
  VIGILIX_DCHECK_MAIN_THREAD();
  body_->setFrame(bounds());
  body_->setNeedsLayout(true);
}

void VGXAgentSettingsSection::viewDidMoveToWindow() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (window()) model_->refresh();
  watchFilesWhileShown();
}

void VGXAgentSettingsSection::windowDidChangeVisibility() {
  VIGILIX_DCHECK_MAIN_THREAD();
  // What changed while the window was away shows as it comes back.
  if (!filesWatch_ && window() && window()->isVisible()) model_->refreshIfFilesChanged();
  watchFilesWhileShown();
}

void VGXAgentSettingsSection::watchFilesWhileShown() {
  const bool shown = window() && window()->isVisible();
  if (shown == (filesWatch_ != nullptr)) return;
  if (!shown) {
    filesWatch_.reset();
    return;
  }
  // A tool installed or a hooks file changed while the window stays open shows as it happens.
  const std::weak_ptr<VGXAgentSettingsModel> model = model_;
  std::vector<platform::WatchedFolder> folders;
  for (auto& [path, names] : model_->watchedFolders()) folders.push_back({path, names});
  auto watch = platform::watchPaths(
      std::move(folders),
      [model] {
        if (const auto owner = model.lock()) owner->refreshIfFilesChanged();
      },
      *sources_);
  filesWatch_ = watch ? std::move(*watch) : nullptr;
}

std::vector<std::shared_ptr<VGXAgentToolRow>> VGXAgentSettingsSection::rows() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::vector<std::shared_ptr<VGXAgentToolRow>> rows;
  for (const auto& view : content_->subviews()) {
    if (auto row = std::dynamic_pointer_cast<VGXAgentToolRow>(view)) rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> VGXAgentSettingsSection::contentTexts() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return rows().empty() ? textsOf(*content_) : std::vector<std::string>{};
}

std::vector<std::string> VGXAgentSettingsSection::footerLines() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return textsOf(*footer_);
}

void VGXAgentSettingsSection::rebuild() {
  const bool denied = model_->policyDenied();
  // The rows are made anew at each change (a sheet closed, a tool's file saved): the keyboard
  // stays on the tool's button it was on, else on that tool's first.
  std::optional<std::pair<VGXAgentTool, std::string>> focused;
  platform::Window* shown = window();
  for (const auto& row : rows())
    for (const auto& button : row->buttons())
      if (shown && shown->firstResponder() == button.get())
        focused.emplace(row->tool(), button->title());
  content_->removeAllArrangedSubviews();
  std::vector<std::shared_ptr<VGXAgentToolRow>> made;
  if (denied) {
    content_->addArrangedSubview(
        secondaryLabel(localized("Managed by your organization.", "Agent settings: managed off")));
  } else {
    for (const VGXAgentTool tool : kAllAgentTools) {
      made.push_back(VGXAgentToolRow::make(tool, model_));
      content_->addArrangedSubview(made.back());
    }
  }

  footer_->removeAllArrangedSubviews();
  if (!denied) {
    for (const auto& row : made) {
      auto line =
          secondaryLabel(platform::fillPlaceholders(
                             localized("%@: %@", "Agent tool footer; tool name, stay-awake note"),
                             {displayName(row->tool()), stayAwakeNote(row->tool())}),
                         true);
      // Each tool's note is read with that tool's button.
      line->setAccessibilityDescribes({row->buttons().front()});
      footer_->addArrangedSubview(line);
    }
    footer_->addArrangedSubview(
        secondaryLabel(localized("Tools without hooks: vigilix run -- <command>",
                                 "Agent settings: tools without hooks"),
                       true));
  }
  footer_->addArrangedSubview(
      secondaryLabel(localized("Agent Mode needs Vigilix running \u2014 turn on Open at "
                               "Login.",
                               "Agent settings section footer"),
                     true));
  // The section's notes, of every tool: none describes the last row's button. They are the
  // section's, read with its heading.
  for (const auto& line : footer_->arrangedSubviews()) {
    line->setAccessibilitySubrole(platform::AccessibilitySubrole::Note);
    if (line->accessibilityDescribes().empty()) line->setAccessibilityLabelFor(header_);
  }

  // Nothing in the section acts while policy forbids agent hooks.
  if (denied) setControlsEnabled(*this, false);
  const auto row =
      focused ? std::ranges::find(made, focused->first, &VGXAgentToolRow::tool) : made.end();
  if (row != made.end()) {
    const auto& buttons = (*row)->buttons();
    const auto same = std::ranges::find(buttons, focused->second, &platform::Button::title);
    shown->makeFirstResponder(same != buttons.end() ? same->get() : buttons.front().get());
  }
  body_->setNeedsLayout(true);
  setNeedsLayout(true);
  presentOrDismissSheet();
}

void VGXAgentSettingsSection::presentOrDismissSheet() {
  const auto& wanted = model_->sheet();
  if (presented_ && (!wanted || !(presented_->sheet() == *wanted))) {
    const auto shown = presented_;
    if (auto* parent = shown->window()->sheetParent()) parent->endSheet(*shown->window());
    presented_.reset();
  }
  if (!wanted || presented_ || !window()) return;
  const std::weak_ptr<VGXAgentSettingsSection> weak =
      std::static_pointer_cast<VGXAgentSettingsSection>(shared_from_this());
  auto dismiss = weakly(weak, [](VGXAgentSettingsSection& section) {
    if (!section.presented_) return;
    const auto sheet = section.presented_->window();
    if (auto* parent = sheet->sheetParent()) parent->endSheet(*sheet);
  });
  presented_ = std::make_shared<VGXAgentInstallSheet>(*wanted, model_, std::move(dismiss));
  const auto sheetWindow = presented_->window();
  window()->beginSheet(sheetWindow, weakly(weak, [sheetWindow](VGXAgentSettingsSection& section) {
                         section.sheetEnded(*sheetWindow);
                       }));
}

// However the sheet ended, the model lets go of it, unless it already holds another.
void VGXAgentSettingsSection::sheetEnded(const platform::Window& sheet) {
  if (!presented_ || presented_->window().get() != &sheet) return;
  presented_.reset();
  model_->dismissSheet();
}

}  // namespace vigilix
