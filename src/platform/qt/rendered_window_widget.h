#pragma once

#include <QDialog>
#include <QVariantAnimation>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/rendered_window.h"

class QComboBox;
class QDateTimeEdit;
class QDropEvent;
class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabBar;
class QTableWidget;
class QWheelEvent;

namespace vigilix::platform {

// A label as the windows show model text: plain, from the top left corner.
void configureLabel(QLabel* label);
// A date and time editor in the locale's short formats, with a calendar.
void configureDateEditor(QDateTimeEdit* editor);
// `text` with an Alt+letter mnemonic on the first of its letters (a word's
// first, where one is free) not in `used`, which takes it.
QString withMnemonic(const QString& text, std::set<QChar>& used);
// A list of rows that the model selects: no editing, no headers, no grid.
void configureTable(QTableWidget* table);

// One model window on the screen: a dialog whose children are the model's
// visible views at their frames. Widgets never change state on their own
// account: the user's mouse and keys go to the model, and the model's next
// rendering updates them. The keyboard focus and its chain (in reading
// order), Tab, Space, the default button and Escape are the toolkit's, as in
// its own dialogs; the model hears where the focus went and only says where
// it wants it. Main thread only.
class RenderedWindowWidget : public QDialog {
 public:
  // `discard` takes widgets that are no longer shown, to delete them when no
  // event of theirs is being handled.
  RenderedWindowWidget(WindowInput& input, std::uint64_t id, QWidget* parent,
                       std::function<void(QWidget*)> discard);

  std::uint64_t id() const { return id_; }
  void apply(const RenderedWindow& window);
  // The widget that shows the view, else nullptr.
  QWidget* widgetFor(std::uint64_t view) const;
  // From now on, moves and resizes of the shown window that the renderer did
  // not make itself go to the model; at once when it is not where `asked`.
  void reportFrameChanges(std::optional<QPoint> asked);
  // Shows the window; only the model names its default button.
  void setVisible(bool visible) override;
  // Escape: presses the model's cancel button, else goes to the model.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Child {
    RenderedView view;
    QWidget* widget;
  };
  // A group's frame and the part of it that shows.
  struct GroupFrame {
    QRect frame;
    QRect shown;
    bool operator==(const GroupFrame&) const = default;
  };

  // The widget of a view, and bringing it up to the view: here what every
  // kind shares, each kind in its own file.
  QWidget* make(const RenderedView& view);
  void update(QWidget* widget, const RenderedView& view);
  // rendered_buttons.cpp
  QWidget* makeButton(const RenderedView& view);
  QWidget* makeCheckBox(const RenderedView& view);
  void nameButton(QWidget* widget, const RenderedView& view);
  void updateButton(QPushButton* button, const RenderedView& view);
  // One of the window's page tabs, which the tab bar shows.
  QWidget* makeTab(const RenderedView& view);
  void updateTab(const RenderedView& view);
  void showChosenTab();
  // rendered_text.cpp
  QWidget* makeText(const RenderedView& view);
  void updateTextField(QLineEdit* editor, const RenderedView& view);
  void updateLabel(QLabel* label, const RenderedView& view);
  void updateTextBlock(QWidget* widget, const RenderedView& view);
  void updateImage(QLabel* label, const RenderedView& view);
  void colourLabel(QLabel* label, const Color& color) const;
  // rendered_pickers.cpp
  QWidget* makeNumberField(const RenderedView& view);
  QWidget* makePopUp(const RenderedView& view);
  QWidget* makeDatePicker(const RenderedView& view);
  QWidget* makeTimeOfDay(std::uint64_t id);
  void updateNumberField(QWidget* widget, const RenderedView& view);
  void updatePopUp(QComboBox* combo, const RenderedView& view);
  void updateDatePicker(QWidget* widget, const RenderedView& view);
  // rendered_lists.cpp
  QWidget* makeTable(const RenderedView& view);
  void updateTable(QTableWidget* table, const RenderedView& view);
  QWidget* makeScrollBar(const RenderedView& view);
  void updateScrollBar(QScrollBar* bar, const RenderedView& view);
  // rendered_drawn.cpp
  QWidget* makeDrawn(const RenderedView& view);
  void updateDrawn(QWidget* widget, const RenderedView& view);
  // rendered_input.cpp: what the toolkit's own widgets take (else none), a
  // drag or drop of files, the mouse, the wheel and keys, each sent on to
  // the model; what the event filter returns.
  std::optional<bool> toolkitsPointer(QWidget* widget, QEvent* event);
  bool dragOrDrop(QWidget* widget, QDropEvent* drop);
  bool mouseInput(QWidget* widget, QEvent* event);
  bool wheelInput(QWidget* widget, QWheelEvent* wheel);
  bool keyInput(QWidget* widget, QKeyEvent* key);
  void sizeTo(QSize size);
  // rendered_descriptions.cpp
  // Each control described by its own words, where they are not its name,
  // and by the captions under it.
  void describeControls(const RenderedWindow& window);
  // rendered_buttons.cpp
  // Each button's and check box's title with a mnemonic of its own, as the
  // desktop's dialogs have them.
  void assignMnemonics(const RenderedWindow& window);
  // Which push buttons stand in for the window's default one while focused.
  void settleDefaultButtons(const RenderedWindow& window);
  // An alert's buttons in the desktop's order, in a button box.
  void arrangeAlertButtons(const RenderedWindow& window);
  // rendered_focus.cpp
  // The focus chain in the views' reading order, the alert's buttons in their box's order.
  void chainFocus(const RenderedWindow& window);
  // Moves the toolkit's focus where the model asks for it anew.
  void showModelFocus(QWidget* focus, std::uint64_t focusView);
  // The model hears where the focus is once the toolkit's events are handled.
  void followFocusLater(Qt::FocusReason reason);
  // The toolkit moved the focus into `widget`: the model follows.
  void focusMoved(QWidget* widget, Qt::FocusReason reason);
  // Tab, Space, Return and Escape as the toolkit's dialogs take them: what
  // the event filter returns, else none when the key is the model's.
  std::optional<bool> dialogKey(QWidget* widget, QKeyEvent* key);
  // `widget`'s view when it is a stop of the model's focus chain, else 0.
  std::uint64_t focusStop(const QWidget* widget) const;
  // The view of the control that `widget` (or its focus proxy) is, else 0.
  std::uint64_t viewOfFocus(const QWidget* widget) const;
  Point inWindow(QWidget* widget, QPointF position) const;
  // The model view `widget` shows, else 0.
  std::uint64_t viewOf(const QWidget* widget) const;
  void resizeTo(QSize size, bool animate);
  void followDesktopFont();
  void frameMayHaveChanged();

  WindowInput& input_;
  std::uint64_t id_;
  std::function<void(QWidget*)> discard_;
  std::map<std::uint64_t, Child> children_;
  std::vector<GroupFrame> groupFrames_;
  bool applying_ = false;
  bool resizable_ = false;
  // What the person last used, which the focus it moves is set with.
  enum class Input { None, Keyboard, Pointer };
  Input lastInput_ = Input::None;
  Qt::WindowFlags flags_;
  QVariantAnimation* resize_ = nullptr;
  QDialogButtonBox* buttonBox_ = nullptr;
  // The page tabs, and the view of each tab in their order.
  QTabBar* tabBar_ = nullptr;
  std::vector<std::uint64_t> tabViews_;
  // The view the model last had the focus on, or the focus last moved to.
  std::uint64_t focusView_ = 0;
  std::vector<QWidget*> focusChain_;
  bool reportsFrame_ = false;
  // The frame as last made or reported: its top left corner and content size.
  QPoint frameOrigin_;
  QSize frameSize_;
  QSize askedSize_;  // the content size of the model's last rendering
};

}  // namespace vigilix::platform
