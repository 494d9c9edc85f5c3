#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/number_field.h"
#include "platform/ui/number_formatter.h"
#include "platform/ui/pop_up_button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "testing/test_platform.h"
#include "testing/ui_driver.h"

namespace vigilix::platform {
namespace {

namespace ui = testing::ui;

class RecordingDelegate : public TextFieldDelegate {
 public:
  void controlTextDidChange(Control&) override { ++changes; }
  bool controlTextViewDoCommandBySelector(Control&, FieldEditor& editor,
                                          TextCommand command) override {
    commands.push_back(command);
    if (command != TextCommand::MoveUp) return false;
    editor.setString("42");
    editor.selectAll();
    return true;
  }
  int changes = 0;
  std::vector<TextCommand> commands;
};

class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() : window(std::make_shared<Window>(Rect(0, 0, 300, 200), WindowStyle::Titled)) {}

  std::shared_ptr<TextField> addField(const std::string& text, Rect frame) {
    auto field = TextField::textFieldWithString(text);
    field->setFrame(frame);
    window->contentView()->addSubview(field);
    return field;
  }

  testing::TestPlatform platform;
  std::shared_ptr<Window> window;
};

TEST_F(ControlsTest, TypingEditsTheFieldAndTellsTheDelegate) {
  auto field = addField("1", Rect(10, 10, 60, 22));
  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  ASSERT_TRUE(window->makeFirstResponder(field.get()));
  ASSERT_NE(field->currentEditor(), nullptr);
  EXPECT_EQ(field->currentEditor()->selectedText(), "1");  // focus selects all

  ui::typeText(*window, "12");
  EXPECT_EQ(field->stringValue(), "12");
  EXPECT_EQ(field->integerValue(), 12);
  ui::pressKey(*window, KeyCode::Delete);
  EXPECT_EQ(field->stringValue(), "1");
  EXPECT_EQ(delegate->changes, 3);

  // A command the delegate takes is not also performed; a programmatic
  // change of the editor's text is not reported as typing.
  ui::pressKey(*window, KeyCode::UpArrow);
  EXPECT_EQ(field->stringValue(), "42");
  EXPECT_EQ(field->currentEditor()->selectedText(), "42");
  EXPECT_EQ(delegate->changes, 3);
  ui::pressKey(*window, KeyCode::DownArrow);
  EXPECT_EQ(delegate->commands,
            (std::vector<TextCommand>{TextCommand::DeleteBackward, TextCommand::MoveUp,
                                      TextCommand::MoveDown}));
}

TEST_F(ControlsTest, ReadsNumbersFromTheLeadingDigits) {
  using Row = std::tuple<const char*, std::int64_t, double>;  // text, whole, real
  for (auto [text, whole, real] :
       {Row{"  12abc", 12, 12}, Row{"-7", -7, -7}, Row{"2.5h", 2, 2.5}, Row{"abc", 0, 0},
        Row{"", 0, 0}, Row{"nan", 0, 0},
        Row{"99999999999999999999999", std::numeric_limits<std::int64_t>::max(), 1e23}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Control::leadingInteger(text), whole);
    EXPECT_DOUBLE_EQ(Control::leadingDouble(text), real);
  }
}

// A label is as many lines high as its line breaks and wrapping make, within its limit.
TEST_F(ControlsTest, ALabelCountsItsLineBreaks) {
  const double line = std::ceil(Font::body().lineHeight());
  const struct {
    const char* name;
    std::string text;
    int maximumLines;
    double wrapWidth;
    int lines;
  } rows[] = {
      {"one line", "abc", 0, 0, 1},
      {"three hard lines", "{\n  \"a\": 1\n}", 0, 0, 3},
      {"a limit of two", "a\nb\nc", 2, 0, 2},
      {"a single-line label ignores breaks", "a\nb", 1, 0, 1},
      {"a long line wraps, then a short one", std::string(200, 'm') + "\nx", 0, 100, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto label = TextField::labelWithString(row.text);
    label->setMaximumNumberOfLines(row.maximumLines);
    label->setPreferredMaxLayoutWidth(row.wrapWidth);
    const Size size = label->intrinsicContentSize();
    if (row.lines > 0) {
      EXPECT_EQ(size.height, line * row.lines);
    } else {
      EXPECT_GT(size.height, line * 2);
      EXPECT_EQ(size.width, 100);
    }
  }
}

TEST_F(ControlsTest, FormatterWritesWholeNumbersWithinItsDigits) {
  auto formatter = std::make_shared<NumberFormatter>();
  formatter->setMaximumFractionDigits(0);
  formatter->setMinimumIntegerDigits(1);
  formatter->setMaximumIntegerDigits(3);
  for (auto [number, text] : {std::pair{0.0, "0"}, {7.6, "8"}, {999.0, "999"}, {1234.0, "234"}}) {
    EXPECT_EQ(formatter->stringFromNumber(number), text) << number;
  }
  auto field = addField("", Rect(0, 0, 56, 22));
  field->setFormatter(formatter);
  field->setIntegerValue(5);
  EXPECT_EQ(field->stringValue(), "5");
}

// As in the desktop's dialogs: Return and Space press a focused push button,
// Return elsewhere the enabled default button, Escape the cancel button (or the
// button whose key it is) when no modifier is held.
TEST_F(ControlsTest, KeysPressTheFocusedButtonElseTheDefaultOrCancelButton) {
  struct Row {
    const char* name;
    const char* focused;  // none: the field
    std::uint16_t key;
    const char* pressed;  // none: nothing
    std::uint64_t modifiers = 0;
    bool defaultEnabled = true;
    bool cancelByKey = false;  // Done has Escape as its key rather than being the cancel button
  };
  const Row rows[] = {
      {"Return in a field with the default disabled reaches the field", nullptr, KeyCode::Return,
       "field", 0, false},
      {"Shift-Escape presses nothing", nullptr, KeyCode::Escape, nullptr, ModifierFlags::Shift},
      {"Escape presses the button whose key it is", nullptr, KeyCode::Escape, "Done", 0, true,
       true},
      {"Return on Cancel presses Cancel", "Cancel", KeyCode::Return, "Cancel"},
      {"Space on Cancel presses Cancel", "Cancel", KeyCode::Space, "Cancel"},
      {"Return on the default button presses it", "Reset", KeyCode::Return, "Reset"},
      {"Return in a field presses the default button", nullptr, KeyCode::Return, "Reset"},
      {"Escape in a field presses the cancel button", nullptr, KeyCode::Escape, "Done"},
      {"Escape on another button presses the cancel button", "Reset", KeyCode::Escape, "Done"},
      {"Return on a check box presses the default button", "Option", KeyCode::Return, "Reset"},
      {"Space in a field presses nothing", nullptr, KeyCode::Space, nullptr},
  };
  auto field = addField("1", Rect(10, 100, 60, 22));
  std::vector<std::string> presses;
  field->setAction([&presses](Control&) { presses.push_back("field"); });
  std::map<std::string, std::shared_ptr<Button>> buttons;
  double x = 10;
  for (const char* title : {"Cancel", "Reset", "Done"}) {
    auto button = Button::withTitle(title);
    button->setFrame(Rect(x, 10, 60, 21));
    button->setAction([&presses, title](Control&) { presses.push_back(title); });
    window->contentView()->addSubview(button);
    buttons[title] = button;
    x += 70;
  }
  auto option = CheckBox::withTitle("Option");
  option->setFrame(Rect(10, 50, 80, 18));
  window->contentView()->addSubview(option);
  window->setDefaultButton(buttons["Reset"]);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    presses.clear();
    buttons["Reset"]->setEnabled(row.defaultEnabled);
    window->setCancelButton(row.cancelByKey ? nullptr : buttons["Done"]);
    buttons["Done"]->setKeyEquivalent(row.cancelByKey ? KeyEquivalent::Escape : "");
    View* focus = row.focused == nullptr                 ? static_cast<View*>(field.get())
                  : std::string(row.focused) == "Option" ? static_cast<View*>(option.get())
                                                         : buttons[row.focused].get();
    ASSERT_TRUE(window->makeFirstResponder(focus));
    ui::pressKey(*window, row.key, row.modifiers);
    EXPECT_EQ(presses,
              row.pressed ? std::vector<std::string>{row.pressed} : std::vector<std::string>{});
  }
}

TEST_F(ControlsTest, TabFollowsTheKeyViewLoopSkippingViewsThatCannotTakeFocus) {
  auto a = addField("a", Rect(0, 0, 50, 22));
  auto b = addField("b", Rect(60, 0, 50, 22));
  auto c = addField("c", Rect(120, 0, 50, 22));
  a->setNextKeyView(b);
  b->setNextKeyView(c);
  c->setNextKeyView(a);
  b->setHidden(true);
  window->makeFirstResponder(a.get());
  ui::pressKey(*window, KeyCode::Tab);
  EXPECT_EQ(window->firstResponder(), c.get());
  EXPECT_EQ(a->currentEditor(), nullptr);  // leaving a field ends its editing
  ui::pressKey(*window, KeyCode::Tab);
  EXPECT_EQ(window->firstResponder(), a.get());
  ui::pressKey(*window, KeyCode::Tab, ModifierFlags::Shift);
  EXPECT_EQ(window->firstResponder(), c.get());
}

TEST_F(ControlsTest, ClickingAButtonNeedsPressAndReleaseInside) {
  auto button = Button::withTitle("OK");
  button->setFrame(Rect(10, 10, 80, 21));
  window->contentView()->addSubview(button);
  int clicks = 0;
  button->setAction([&](Control&) { ++clicks; });
  ui::click(*button);
  EXPECT_EQ(clicks, 1);
  ui::mouseDown(*button, Point{5, 5});
  ui::mouseUp(*button, Point{200, 5});  // released outside
  EXPECT_EQ(clicks, 1);
  button->setEnabled(false);
  ui::click(*button);
  EXPECT_FALSE(button->accessibilityPerformPress());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ACheckBoxFlipsBeforeItsActionAndNotWhileDisabled) {
  using Heard = std::vector<bool>;
  struct Row {
    const char* name;
    bool enabled;
    std::function<void(CheckBox&)> act;
    Heard heard;
    bool on;
  };
  const Row rows[] = {
      {"a click turns it on", true, [](CheckBox& b) { ui::click(b); }, Heard{true}, true},
      {"two clicks turn it off again", true,
       [](CheckBox& b) {
         ui::click(b);
         ui::click(b);
       },
       Heard{true, false}, false},
      {"the accessibility press clicks", true, [](CheckBox& b) { b.accessibilityPerformPress(); },
       Heard{true}, true},
      {"disabled: nothing", false, [](CheckBox& b) { ui::click(b); }, Heard{}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto box = CheckBox::withTitle("Dim");
    box->setFrame(Rect(10, 40, 80, 18));
    box->setEnabled(row.enabled);
    window->contentView()->addSubview(box);
    std::vector<bool> heard;
    box->setAction(
        [&](Control& sender) { heard.push_back(static_cast<CheckBox&>(sender).isOn()); });
    row.act(*box);
    EXPECT_EQ(heard, row.heard);
    EXPECT_EQ(box->isOn(), row.on);
    EXPECT_EQ(box->accessibilityValue(), row.on ? "1" : "0");
    box->removeFromSuperview();
  }
}

// A number field and a pop-up button, stepped, typed into and chosen from as
// a person does: each stays within its bounds and sends its action for each
// change the user makes.
TEST_F(ControlsTest, NumbersAndChoicesStayWithinTheirBoundsAndSendTheirAction) {
  auto field = NumberField::make(0, 2, 1);
  field->setFrame(Rect(0, 0, 60, 22));
  auto popUp = std::make_shared<PopUpButton>(Rect(0, 40, 100, 22));
  popUp->setItems({"10%", "20%", "30%"}, 0);
  for (const auto& control : {std::shared_ptr<Control>(field), std::shared_ptr<Control>(popUp)})
    window->contentView()->addSubview(control);
  int actions = 0;
  field->setAction([&](Control&) { ++actions; });
  popUp->setAction([&](Control&) { ++actions; });
  struct Row {
    const char* name;
    std::function<void()> act;
    std::shared_ptr<Control> control;
    std::string text;
    std::int64_t value;
    int actions;  // in all so far
  };
  const Row rows[] = {
      {"three steps up stop at the top", [&] { field->stepUp(), field->stepUp(), field->stepUp(); },
       field, "2", 2, 3},
      {"one step down", [&] { field->stepDown(); }, field, "1", 1, 4},
      {"typed past the top stays as typed, its value the top",
       [&] {
         window->makeFirstResponder(field.get());
         ui::typeText(*window, "1000");
       },
       field, "1000", 2, 4},
      {"the up arrow steps from the top it holds",
       [&] { ui::pressKey(*window, platform::KeyCode::UpArrow); }, field, "2", 2, 5},
      {"disabled, it does not step",
       [&] { field->setEnabled(false), field->stepDown(), field->setEnabled(true); }, field, "2", 2,
       5},
      {"the down arrow chooses the next item",
       [&] {
         window->makeFirstResponder(popUp.get());
         ui::pressKey(*window, platform::KeyCode::DownArrow);
       },
       popUp, "20%", 1, 6},
      {"no item past the last", [&] { EXPECT_FALSE(popUp->chooseItem(3)); }, popUp, "20%", 1, 6},
      {"a choice", [&] { popUp->chooseItem(2); }, popUp, "30%", 2, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.act();
    EXPECT_EQ(row.control->stringValue(), row.text);
    EXPECT_EQ(row.control->integerValue(), row.value);
    EXPECT_EQ(actions, row.actions);
  }
}

TEST_F(ControlsTest, DatePickerKeepsItsValueWithinItsBounds) {
  DatePicker picker;
  Date now = platform.now();
  picker.setMinDate(now);
  picker.setDateValue(now - 60);
  EXPECT_EQ(picker.dateValue(), now);
  int actions = 0;
  picker.setAction([&](Control&) { ++actions; });
  picker.chooseDate(now + 3600);
  EXPECT_EQ(picker.dateValue(), now + 3600);
  picker.setMinDate(now + 7200);  // a raised bound moves the value with it
  EXPECT_EQ(picker.dateValue(), now + 7200);
  EXPECT_EQ(actions, 1);
}

class ClosingDelegate : public WindowDelegate {
 public:
  void windowWillClose(Window& window) override {
    ++closes;
    wasVisible = window.isVisible();
    held.reset();  // drops the last reference while the window is closing
  }
  int closes = 0;
  bool wasVisible = false;
  std::shared_ptr<Window> held;
};

TEST_F(ControlsTest, CloseTellsTheDelegateFirstAndSurvivesItsRelease) {
  auto delegate = std::make_shared<ClosingDelegate>();
  std::weak_ptr<Window> weak;
  {
    auto w = std::make_shared<Window>(Rect(0, 0, 100, 100), WindowStyle::Titled);
    w->setDelegate(delegate);
    w->makeKeyAndOrderFront();
    delegate->held = w;
    weak = w;
  }
  ASSERT_FALSE(weak.expired());
  weak.lock()->performClose();  // not closable: nothing happens
  EXPECT_EQ(delegate->closes, 0);
  weak.lock()->close();
  EXPECT_EQ(delegate->closes, 1);
  EXPECT_TRUE(delegate->wasVisible);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace vigilix::platform
