// Buttons, check boxes, the page tabs and an alert's button box.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <algorithm>
#include <map>

#include "platform/qt/card_button.h"
#include "platform/qt/disclosure_accessible.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

namespace {

// The box makes its first button its focus proxy whenever it lays the buttons
// out, and then reads as focused itself: a screen reader lands on an unnamed
// panel instead of the button. The focus is the buttons' own.
class AlertButtonBox final : public QDialogButtonBox {
 public:
  using QDialogButtonBox::QDialogButtonBox;

  void addButtonWithoutProxy(QAbstractButton* button, ButtonRole role) {
    addButton(button, role);
    setFocusProxy(nullptr);
  }

 protected:
  void changeEvent(QEvent* event) override {
    QDialogButtonBox::changeEvent(event);
    setFocusProxy(nullptr);
  }
};

// A push button whose keyboard focus shows plainly: the style's own mark is
// a shade of its outline, which the default button already wears and which
// a dark scheme all but hides.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &focus, this);
    focus.backgroundColor = palette().color(QPalette::Button);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
};

}  // namespace

QString withMnemonic(const QString& text, std::set<QChar>& used) {
  QString shown = text;
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // the model's text is plain
  // A word's first letter where one is free, else any free letter.
  for (const bool wordStart : {true, false}) {
    qsizetype ampersands = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text.at(i);
      if (c == QLatin1Char('&')) ++ampersands;
      if (!c.isLetterOrNumber() || c.unicode() > 0x7f) continue;
      if (wordStart && i > 0 && text.at(i - 1).isLetterOrNumber()) continue;
      if (!used.insert(c.toLower()).second) continue;
      return shown.insert(i + ampersands, QLatin1Char('&'));
    }
  }
  return shown;
}

QWidget* RenderedWindowWidget::makeButton(const RenderedView& view) {
  QPushButton* button =
      view.caption.empty() ? static_cast<QPushButton*>(new PushButton(this)) : new CardButton(this);
  // A click, a mnemonic or assistive technology's press: the model acts.
  connect(button, &QPushButton::clicked, button, [this, id = view.id] {
    if (!applying_) input_.press(id_, id);
  });
  return button;
}

QWidget* RenderedWindowWidget::makeCheckBox(const RenderedView& view) {
  auto* box = new QCheckBox(this);
  // A click, a mnemonic or assistive technology's toggle: the model flips it.
  connect(box, &QCheckBox::toggled, box, [this, box, id = view.id] {
    if (applying_) return;
    input_.press(id_, id);
    // The box shows the model's state, which may not have flipped.
    const QSignalBlocker quiet(box);
    if (auto it = children_.find(id); it != children_.end() && it->second.widget == box)
      box->setChecked(it->second.view.checked);
  });
  return box;
}

void RenderedWindowWidget::nameButton(QWidget* widget, const RenderedView& view) {
  // A control that shows words is known by them, as voice control says
  // them: the model's label names it only when it starts with them
  // ("Install Claude Code hooks…" for "Install…"), else it describes it.
  const QString label = qtString(view.accessibilityLabel);
  // The words without the glyphs after them ("Add +", "Install…").
  QString words = qtString(view.text);
  while (!words.isEmpty() && !words.back().isLetterOrNumber()) words.chop(1);
  const bool showsWords =
      std::any_of(words.begin(), words.end(), [](QChar c) { return c.isLetter(); });
  const bool named = !label.isEmpty() && (!showsWords || label.startsWith(words) || view.expanded);
  // Before the name, whose change makes the accessible interface.
  showDisclosure(widget, view.expanded);
  nameAccessibly(widget, named ? label : QString());
}

void RenderedWindowWidget::updateButton(QPushButton* button, const RenderedView& view) {
  // Only when the model's choice changes: a button with the focus is the
  // default one meanwhile, as the toolkit's dialogs show it.
  const QVariant wasDefault = button->property(kModelDefaultProperty);
  if (!wasDefault.isValid() || wasDefault.toBool() != view.isDefault) {
    button->setProperty(kModelDefaultProperty, view.isDefault);
    button->setDefault(view.isDefault);
  }
  button->setFlat(!view.bordered);
  if (auto* card = qobject_cast<CardButton*>(button))
    card->setCard(qtString(view.caption), qtString(view.accessibilityValue));
}

QWidget* RenderedWindowWidget::makeTab(const RenderedView& view) {
  const QSignalBlocker quiet(tabBar_);
  tabBar_->addTab(qtString(view.text));
  tabViews_.push_back(view.id);
  return tabBar_;
}

void RenderedWindowWidget::updateTab(const RenderedView& view) {
  const auto at = std::ranges::find(tabViews_, view.id);
  if (at == tabViews_.end()) return;
  const int index = static_cast<int>(at - tabViews_.begin());
  tabBar_->setTabText(index, qtString(view.text));
  tabBar_->setTabEnabled(index, view.enabled);
  if (view.checked) tabBar_->setCurrentIndex(index);
}

void RenderedWindowWidget::showChosenTab() {
  // The bar shows the model's page, which a sheet in front may have kept; the
  // next rendering shows the page the press chose.
  if (!tabBar_) return;
  const QSignalBlocker quiet(tabBar_);
  for (std::size_t i = 0; i < tabViews_.size(); ++i) {
    const auto it = children_.find(tabViews_[i]);
    if (it != children_.end() && it->second.view.checked)
      tabBar_->setCurrentIndex(static_cast<int>(i));
  }
}

void RenderedWindowWidget::assignMnemonics(const RenderedWindow& window) {
  const auto titled = [](const RenderedView& view) {
    return (view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) &&
           view.role != AccessibilityRole::Tab;
  };
  std::map<std::string, int> shown;
  for (const RenderedView& view : window.views)
    if (titled(view)) ++shown[view.text];
  std::set<QChar> used;
  for (const RenderedView& view : window.views) {
    if (!titled(view)) continue;
    auto* button = static_cast<QAbstractButton*>(children_.at(view.id).widget);
    // Buttons of one title (each row's "Install…") would each get another
    // letter of it, which no person could guess: they get none.
    if (shown[view.text] > 1) {
      button->setText(qtString(view.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
      continue;
    }
    button->setText(withMnemonic(qtString(view.text), used));
  }
}

void RenderedWindowWidget::settleDefaultButtons(const RenderedWindow& window) {
  // A dialog's buttons stand in for its default one while they have the
  // focus, as in the desktop's dialogs. A window without dialog buttons (the
  // settings window) gives Return to the focused control alone: otherwise
  // the toolkit makes whichever button last had the focus the default one.
  const bool dialogButtons = std::ranges::any_of(
      window.views, [](const RenderedView& view) { return view.isDefault || view.isCancel; });
  for (const auto& [id, child] : children_) {
    auto* button = qobject_cast<QPushButton*>(child.widget);
    if (!button || button->autoDefault() == dialogButtons) continue;
    button->setAutoDefault(dialogButtons);
    if (!dialogButtons) button->setDefault(false);
  }
}

void RenderedWindowWidget::arrangeAlertButtons(const RenderedWindow& window) {
  // The buttons' row as the model placed it, from the first button's top to
  // the window's margin on either side.
  std::vector<std::pair<const RenderedView*, QPushButton*>> buttons;
  QRect row;
  for (const RenderedView& view : window.views) {
    if (view.kind != RenderedView::Kind::Button) continue;
    auto* button = static_cast<QPushButton*>(children_.at(view.id).widget);
    buttons.emplace_back(&view, button);
    row = row.united(rounded(view.frame));
  }
  if (buttons.empty()) return;
  if (!buttonBox_) {
    buttonBox_ = new AlertButtonBox(this);
    buttonBox_->show();
  }
  const int margin = std::max(0, width() - 1 - row.right());
  buttonBox_->setGeometry(margin, row.top(), width() - 2 * margin, row.height());
  // In the desktop's order, by what each button does, whatever its words:
  // the cancel button where the desktop puts a refusal, the default one (else
  // the first other) where it puts the answer, any more among the actions.
  const bool hasDefault = std::ranges::any_of(
      buttons, [](const auto& shown) { return shown.first->isDefault && !shown.first->isCancel; });
  bool answered = false;
  for (auto [view, button] : buttons) {
    const bool answer = !view->isCancel && !answered && (view->isDefault || !hasDefault);
    const QDialogButtonBox::ButtonRole role = view->isCancel ? QDialogButtonBox::RejectRole
                                              : answer       ? QDialogButtonBox::AcceptRole
                                                             : QDialogButtonBox::ActionRole;
    answered = answered || answer;
    if (button->parentWidget() == buttonBox_) continue;
    static_cast<AlertButtonBox*>(buttonBox_)->addButtonWithoutProxy(button, role);
    button->show();
  }
}

}  // namespace vigilix::platform
