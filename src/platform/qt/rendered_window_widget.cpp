#include "platform/qt/rendered_window_widget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/qt/accessible_widgets.h"
#include "platform/qt/card_button.h"
#include "platform/qt/disclosure_accessible.h"
#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/key_events.h"
#include "platform/qt/number_box.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/time_of_day_edit.h"
#include "platform/qt/window_flags.h"

namespace vigilix::platform {

namespace {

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

QRect rounded(const Rect& rect) {
  return QRect(
      static_cast<int>(std::lround(rect.minX())), static_cast<int>(std::lround(rect.minY())),
      static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

QDateTime qtDateTime(Date date) {
  return QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>(std::llround(date.timeIntervalSince1970() * 1000)));
}

Date modelDate(const QDateTime& date) {
  return Date::fromTimeIntervalSince1970(static_cast<double>(date.toMSecsSinceEpoch()) / 1000);
}

// The symbols the models name, as the style's own pictures.
QStyle::StandardPixmap symbolPixmap(const std::string& symbol) {
  if (symbol.starts_with("checkmark")) return QStyle::SP_DialogApplyButton;
  if (symbol.starts_with("exclamationmark")) return QStyle::SP_MessageBoxWarning;
  if (symbol.starts_with("xmark")) return QStyle::SP_MessageBoxCritical;
  return QStyle::SP_MessageBoxInformation;
}

// The model view a table shows, kept on the table for its viewport's clicks.
constexpr const char* kViewProperty = "vigilixView";

QTableWidget* tableOfViewport(QWidget* widget) {
  auto* table = widget ? qobject_cast<QTableWidget*>(widget->parentWidget()) : nullptr;
  return table && table->viewport() == widget ? table : nullptr;
}

// Keys the date editor and a combo box keep for themselves: everything but
// moving between views, Return and Escape, which belong to the window.
bool editorKeepsKey(int key) {
  return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return &&
         key != Qt::Key_Enter && key != Qt::Key_Escape;
}

// Keys a spin box keeps for itself: its steps. What is typed is the model's.
bool spinBoxKeepsKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown;
}

// Whether the model names the push button its window's default one.
constexpr const char* kModelDefaultProperty = "vigilixDefault";
// A control's focus proxy, watched only for the focus coming into it.
constexpr const char* kFocusOnlyProperty = "vigilixFocusOnly";

// Widgets that take the pointer themselves and report what it did by their
// signals.
bool takesPointer(QWidget* widget) {
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
         dynamic_cast<NumberBox*>(widget);
}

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

// A block of text shown as written. Qt lays its lines out only as they are
// scrolled to, so that its scroll bar would not reach a long line further
// down (at a larger font, most of them): every line is laid out at once.
class TextBlockEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  void layOutEveryLine() {
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    if (!layout) return;
    for (QTextBlock line = document()->begin(); line.isValid(); line = line.next())
      layout->ensureBlockLayout(line);
    emit layout->documentSizeChanged(layout->documentSize());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    layOutEveryLine();
  }
};

void configureLabel(QLabel* label) {
  label->setTextFormat(Qt::PlainText);  // model text is never markup
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void configureDateEditor(QDateTimeEdit* editor) {
  // The locale's own short date and time, as the rest of the desktop shows
  // them (no seconds), the date chosen also from a calendar.
  const QLocale locale = interfaceLocale();
  editor->setLocale(locale);
  QString time = locale.timeFormat(QLocale::ShortFormat);
  time.remove(QRegularExpression(QStringLiteral("[:.]?s+")));  // the C locale's has seconds
  editor->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
  editor->setCalendarPopup(true);
}

void configureTable(QTableWidget* table) {
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setShowGrid(false);
  table->setTabKeyNavigation(false);  // Tab leaves the list, as from any control
  table->setAlternatingRowColors(true);
  table->setWordWrap(false);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setMinimumSectionSize(1);
}

RenderedWindowWidget::RenderedWindowWidget(WindowInput& input, std::uint64_t id, QWidget* parent,
                                           std::function<void(QWidget*)> discard)
    : QDialog(parent), input_(input), id_(id), discard_(std::move(discard)) {
  installEventFilter(this);
  setAcceptDrops(true);
}

QWidget* RenderedWindowWidget::widgetFor(std::uint64_t view) const {
  auto it = children_.find(view);
  return it == children_.end() ? nullptr : it->second.widget;
}

void RenderedWindowWidget::apply(const RenderedWindow& window) {
  applying_ = true;
  // A window without a title of its own (an alert, most sheets) is the
  // application's, as the desktop's title bars and window lists say.
  // A window of its own also says whose it is ("General — Vigilix").
  const QString application = QCoreApplication::applicationName();
  QString title = window.title.empty() ? application : qtString(window.title);
  if (window.kind == RenderedWindow::Kind::Panel && !title.contains(application))
    title += QStringLiteral(" \u2014 ") + application;
  setWindowTitle(title);
  resizable_ = window.resizable;
  if (resizable_) {
    setMinimumSize(static_cast<int>(std::lround(window.minContentSize.width)),
                   static_cast<int>(std::lround(window.minContentSize.height)));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  resizeTo(QSize(static_cast<int>(std::lround(window.contentSize.width)),
                 static_cast<int>(std::lround(window.contentSize.height))),
           window.animateResize);
  Qt::WindowFlags flags = windowFlagsFor(window);
  // Setting flags hides a shown window: only when they change.
  if (flags != flags_) setWindowFlags(flags_ = flags);

  std::map<std::uint64_t, Child> previous = std::exchange(children_, {});
  QWidget* focus = nullptr;
  std::uint64_t focusView = 0;
  std::vector<GroupFrame> frames;
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) {
      frames.push_back({rounded(view.frame), rounded(view.clip.value_or(view.frame))});
      continue;
    }
    auto it = previous.find(view.id);
    QWidget* widget = nullptr;
    if (it != previous.end() && it->second.view.kind == view.kind &&
        it->second.view.caption.empty() == view.caption.empty()) {
      widget = it->second.widget;
      if (!(it->second.view == view)) update(widget, view);
      previous.erase(it);
    } else {
      widget = make(view);
      update(widget, view);
      widget->show();
      focusChain_.clear();
    }
    children_.emplace(view.id, Child{view, widget});
    if (view.focused) {
      focus = widget;
      focusView = view.id;
    }
  }
  // The page tabs share their bar's widget, which goes only with the last of them.
  std::set<QWidget*> kept;
  for (const auto& [id, child] : children_) kept.insert(child.widget);
  if (tabBar_ && !kept.contains(tabBar_)) {
    tabBar_ = nullptr;
    tabViews_.clear();
  }
  for (auto& [id, gone] : previous) {
    if (gone.view.role == AccessibilityRole::Tab) std::erase(tabViews_, id);
    if (kept.insert(gone.widget).second) {
      discard_(gone.widget);
      focusChain_.clear();
    }
  }
  if (frames != groupFrames_) {
    groupFrames_ = std::move(frames);
    QWidget::update();
  }
  std::vector<QWidget*> order;
  for (const RenderedView& view : window.views)
    if (!view.groupFrame) order.push_back(children_.at(view.id).widget);
  orderChildren(this, order);
  assignMnemonics(window);
  describeControls(window);
  if (window.kind == RenderedWindow::Kind::Alert) arrangeAlertButtons(window);
  chainFocus(window);
  showModelFocus(focus, focusView);
  applying_ = false;
  // The toolkit moved the focus on from a control that went or was hidden:
  // the model hears it once this rendering is over.
  if (focusStop(focusWidget()) != focusView_) followFocusLater(Qt::OtherFocusReason);
}

void RenderedWindowWidget::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Painted by the window rather than made widgets: a group's frame is
  // nothing a person or assistive technology acts on.
  // The style's group box frames a title too; the palette's frame colour,
  // as the style draws its own frames, outlines a group without one.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(Qt::NoBrush);
  for (const GroupFrame& group : groupFrames_) {
    painter.setClipRect(group.shown);
    painter.drawRoundedRect(QRectF(group.frame).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
}

void RenderedWindowWidget::assignMnemonics(const RenderedWindow& window) {
  std::set<QChar> used;
  for (const RenderedView& view : window.views) {
    if ((view.kind != RenderedView::Kind::Button && view.kind != RenderedView::Kind::CheckBox) ||
        view.role == AccessibilityRole::Tab)
      continue;
    auto* button = static_cast<QAbstractButton*>(children_.at(view.id).widget);
    button->setText(withMnemonic(qtString(view.text), used));
  }
}

namespace {

bool isControl(const RenderedView& view) {
  using Kind = RenderedView::Kind;
  if (view.role == AccessibilityRole::Tab) return false;
  return view.kind == Kind::Button || view.kind == Kind::CheckBox || view.kind == Kind::TextField ||
         view.kind == Kind::NumberField || view.kind == Kind::PopUpButton ||
         view.kind == Kind::DatePicker || view.kind == Kind::Table;
}

// A caption: a secondary line just under the control before it, or under
// the group's frame round it (the group's footer, which describes it too).
constexpr double kCaptionGap = 24;

bool inGroup(const RenderedView& control, const RenderedView* group) {
  return group && group->frame.minY() <= control.frame.minY() &&
         group->frame.maxY() >= control.frame.maxY();
}

// A group's footer describes the group's control only when it holds no other.
bool isCaptionOf(const RenderedView& label, const RenderedView& control, const RenderedView* group,
                 int controlsInGroup) {
  double bottom = control.frame.maxY();
  if (inGroup(control, group)) {
    if (controlsInGroup > 1 && label.frame.minY() >= group->frame.maxY()) return false;
    bottom = std::max(bottom, group->frame.maxY());
  }
  return label.kind == RenderedView::Kind::Label && !label.note &&
         label.textColor.name() == Color::Name::SecondaryLabel &&
         label.frame.minY() >= control.frame.maxY() - 1 &&
         label.frame.minY() - bottom <= kCaptionGap;
}

}  // namespace

void RenderedWindowWidget::describeControls(const RenderedWindow& window) {
  std::map<std::uint64_t, QStringList> descriptions;
  const RenderedView* control = nullptr;
  const RenderedView* below = nullptr;  // the last line of the control's captions
  const RenderedView* group = nullptr;  // the last group frame
  int controlsInGroup = 0;
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) {
      group = &view;
      controlsInGroup = 0;
    } else if (isControl(view)) {
      control = below = &view;
      if (inGroup(view, group)) ++controlsInGroup;
      QString label = qtString(view.accessibilityLabel);
      auto& lines = descriptions[view.id];
      if (!view.caption.empty()) lines.append(qtString(view.caption));
      // The model's label describes a button that shows other words.
      if ((view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) &&
          children_.at(view.id).widget->accessibleName().isEmpty() && !label.isEmpty())
        lines.append(label);
    } else if (control && view.kind == RenderedView::Kind::Label &&
               isCaptionOf(view, *below, group, controlsInGroup)) {
      descriptions[control->id].append(qtString(view.text));
      below = &view;
    } else if (view.kind == RenderedView::Kind::Label && control &&
               (view.note || view.frame.minY() > below->frame.maxY())) {
      control = below = nullptr;  // other words stand between
    }
  }
  for (const auto& [id, lines] : descriptions) {
    QWidget* widget = children_.at(id).widget;
    const QString description = lines.join(QLatin1Char(' '));
    if (widget->accessibleDescription() != description)
      widget->setAccessibleDescription(description);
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
    const QRect frame(static_cast<int>(std::lround(view.frame.minX())),
                      static_cast<int>(std::lround(view.frame.minY())),
                      static_cast<int>(std::lround(view.frame.width())),
                      static_cast<int>(std::lround(view.frame.height())));
    row = row.united(frame);
  }
  if (buttons.empty()) return;
  if (!buttonBox_) {
    buttonBox_ = new QDialogButtonBox(this);
    buttonBox_->show();
  }
  const int margin = std::max(0, width() - 1 - row.right());
  buttonBox_->setGeometry(margin, row.top(), width() - 2 * margin, row.height());
  // In the desktop's order: Cancel where the desktop puts a refusal, the
  // first other button where it puts the answer, any more among the actions.
  bool answered = false;
  for (auto [view, button] : buttons) {
    const bool cancel = view->text == "Cancel";
    const QDialogButtonBox::ButtonRole role = cancel      ? QDialogButtonBox::RejectRole
                                              : !answered ? QDialogButtonBox::AcceptRole
                                                          : QDialogButtonBox::ActionRole;
    answered = answered || !cancel;
    if (button->parentWidget() == buttonBox_) continue;
    buttonBox_->addButton(button, role);
    button->show();
  }
}

void RenderedWindowWidget::resizeTo(QSize size, bool animate) {
  askedSize_ = size;
  if (resize_ && resize_->state() == QAbstractAnimation::Running) {
    if (resize_->endValue().toSize() == size) return;
    resize_->stop();
  }
  if (!animate || !isVisible() || size == this->size()) {
    sizeTo(size);
    return;
  }
  if (!resize_) {
    resize_ = new QVariantAnimation(this);
    resize_->setDuration(150);
    resize_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(resize_, &QVariantAnimation::valueChanged,
                     [this](const QVariant& value) { sizeTo(value.toSize()); });
  }
  resize_->setStartValue(this->size());
  resize_->setEndValue(size);
  resize_->start();
}

void RenderedWindowWidget::sizeTo(QSize size) {
  // A window the user may size keeps its bounds; the model's size is where it starts.
  if (resizable_) {
    resize(size);
  } else {
    setFixedSize(size);
  }
}

void RenderedWindowWidget::reportFrameChanges(std::optional<QPoint> asked) {
  reportsFrame_ = true;
  frameOrigin_ = asked.value_or(frameGeometry().topLeft());
  frameSize_ = size();
  frameMayHaveChanged();
}

void RenderedWindowWidget::frameMayHaveChanged() {
  const QPoint origin = frameGeometry().topLeft();
  const bool moved = origin != frameOrigin_;
  // The toolkit tells of a window's changes after the fact: a size the model
  // asked for, also on the way there in an animation, is the model's own.
  const bool animating = resize_ && resize_->state() == QAbstractAnimation::Running;
  const bool resized = size() != frameSize_ && size() != askedSize_ && !animating;
  frameOrigin_ = origin;
  frameSize_ = size();
  if (!reportsFrame_ || !isVisible() || !(moved || resized)) return;
  const QSize content = resized ? size() : askedSize_;
  input_.frameChanged(
      id_, Point{static_cast<double>(origin.x()), static_cast<double>(origin.y())},
      Size{static_cast<double>(content.width()), static_cast<double>(content.height())});
}

QWidget* RenderedWindowWidget::make(const RenderedView& view) {
  QWidget* widget = nullptr;
  switch (view.kind) {
    case RenderedView::Kind::Button: {
      if (view.role == AccessibilityRole::Tab && tabBar_) return makeTab(view);
      QPushButton* button = view.caption.empty() ? static_cast<QPushButton*>(new PushButton(this))
                                                 : new CardButton(this);
      // Return presses the button that has the focus, as in the desktop's dialogs.
      button->setAutoDefault(true);
      // A click, a mnemonic or assistive technology's press: the model acts.
      connect(button, &QPushButton::clicked, button, [this, id = view.id] {
        if (!applying_) input_.press(id_, id);
      });
      widget = button;
      break;
    }
    case RenderedView::Kind::CheckBox: {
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
      widget = box;
      break;
    }
    case RenderedView::Kind::TextField:
      widget = new QLineEdit(this);
      break;
    case RenderedView::Kind::Label: {
      auto* label =
          view.role == AccessibilityRole::Heading ? new HeadingLabel(this) : new QLabel(this);
      configureLabel(label);
      widget = label;
      break;
    }
    case RenderedView::Kind::TextBlock: {
      auto* block = new TextBlockEdit(this);
      block->setReadOnly(true);
      block->setLineWrapMode(QPlainTextEdit::NoWrap);
      // Read and copied with the pointer; the keys stay the model's.
      block->setFocusPolicy(Qt::NoFocus);
      widget = block;
      break;
    }
    case RenderedView::Kind::Image: {
      auto* label = new QLabel(this);
      label->setAlignment(Qt::AlignCenter);
      widget = label;
      break;
    }
    case RenderedView::Kind::NumberField: {
      auto* box = new NumberBox(this);
      // Its steps, the wheel and assistive technology set the number.
      connect(box, &QDoubleSpinBox::valueChanged, box, [this, box, id = view.id](double value) {
        if (applying_) return;
        input_.setValue(id_, id, value);
        // The box shows the model's number, which may not have changed.
        if (auto it = children_.find(id); it != children_.end() && it->second.widget == box)
          box->showView(it->second.view);
      });
      // A click in its text is the model's, as in a text field.
      box->lineEdit()->installEventFilter(this);
      widget = box;
      break;
    }
    case RenderedView::Kind::PopUpButton: {
      auto* combo = new ChoiceBox(this);
      // A choice from its list, its keys or assistive technology.
      connect(
          combo, &QComboBox::currentIndexChanged, combo, [this, combo, id = view.id](int index) {
            if (applying_ || index < 0) return;
            input_.setValue(id_, id, index);
            const QSignalBlocker quiet(combo);
            if (auto it = children_.find(id); it != children_.end() && it->second.widget == combo)
              combo->setCurrentIndex(it->second.view.selectedItem);
          });
      widget = combo;
      break;
    }
    case RenderedView::Kind::DatePicker: {
      if (view.timeOnly) {
        widget = makeTimeOfDay(view.id);
        break;
      }
      auto* editor = new QDateTimeEdit(this);
      configureDateEditor(editor);
      std::uint64_t id = view.id;
      connect(editor, &QDateTimeEdit::dateTimeChanged, editor, [this, id](const QDateTime& date) {
        if (!applying_) input_.chooseDate(id_, id, modelDate(date));
      });
      widget = editor;
      break;
    }
    case RenderedView::Kind::Table: {
      auto* table = new QTableWidget(this);
      configureTable(table);
      table->setProperty(kViewProperty, QVariant::fromValue<qulonglong>(view.id));
      table->viewport()->installEventFilter(this);
      reportRowsSelected(
          table, [this] { return applying_; },
          [this, id = view.id](std::size_t row) { input_.chooseRow(id_, id, row); });
      widget = table;
      break;
    }
    case RenderedView::Kind::ScrollBar: {
      auto* bar = new QScrollBar(Qt::Vertical, this);
      bar->setFocusPolicy(Qt::NoFocus);
      const std::uint64_t id = view.id;
      connect(bar, &QScrollBar::valueChanged, bar, [this, id](int value) {
        if (!applying_) input_.scrollTo(id_, id, value);
      });
      widget = bar;
      break;
    }
    case RenderedView::Kind::Drawn: {
      if (view.role == AccessibilityRole::TabGroup) {
        // The window's pages turn with the desktop's own tab bar, whose tabs
        // keep their place and width whichever is selected.
        tabBar_ = new PageTabBar(this);
        tabBar_->setExpanding(false);
        tabBar_->setDrawBase(true);
        connect(tabBar_, &QTabBar::currentChanged, tabBar_, [this](int index) {
          if (applying_ || index < 0 || static_cast<std::size_t>(index) >= tabViews_.size()) return;
          input_.press(id_, tabViews_[static_cast<std::size_t>(index)]);
          showChosenTab();
        });
        widget = tabBar_;
        break;
      }
      // Before anything asks for its accessible interface, which keeps the role.
      auto* drawn = new DrawnViewWidget(this);
      drawn->setAccessibilityRole(view.role);
      drawn->setPress([this, id = view.id] { input_.press(id_, id); });
      // A group only names what it holds, which takes the pointer.
      if (view.role == AccessibilityRole::Group) {
        drawn->setAttribute(Qt::WA_TransparentForMouseEvents);
        drawn->lower();
      }
      widget = drawn;
      break;
    }
  }
  widget->installEventFilter(this);
  // The focus goes into a spin box's or date editor's own line.
  QWidget* proxy = widget->focusProxy();
  if (proxy && !dynamic_cast<NumberBox*>(widget)) {
    proxy->setProperty(kFocusOnlyProperty, true);
    proxy->installEventFilter(this);
  }
  return widget;
}

QWidget* RenderedWindowWidget::makeTimeOfDay(std::uint64_t id) {
  auto* editor = new TimeOfDayEdit(this);
  // The model's day keeps; the time of day is the person's.
  connect(editor, &QTimeEdit::timeChanged, editor, [this, id](QTime time) {
    const auto it = children_.find(id);
    if (applying_ || it == children_.end()) return;
    const QDateTime day = qtDateTime(it->second.view.date);
    input_.chooseDate(id_, id, modelDate(QDateTime(day.date(), time)));
  });
  return editor;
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

QWidget* RenderedWindowWidget::makeTab(const RenderedView& view) {
  const QSignalBlocker quiet(tabBar_);
  tabBar_->addTab(qtString(view.text));
  tabViews_.push_back(view.id);
  return tabBar_;
}

void RenderedWindowWidget::update(QWidget* widget, const RenderedView& view) {
  if (view.role == AccessibilityRole::Tab && widget == tabBar_) {
    const auto at = std::ranges::find(tabViews_, view.id);
    if (at == tabViews_.end()) return;
    const int index = static_cast<int>(at - tabViews_.begin());
    tabBar_->setTabText(index, qtString(view.text));
    tabBar_->setTabEnabled(index, view.enabled);
    if (view.checked) tabBar_->setCurrentIndex(index);
    return;
  }
  // A button in the alert's button box is where the box puts it.
  if (widget->parentWidget() == this)
    widget->setGeometry(static_cast<int>(std::lround(view.frame.minX())),
                        static_cast<int>(std::lround(view.frame.minY())),
                        static_cast<int>(std::lround(view.frame.width())),
                        static_cast<int>(std::lround(view.frame.height())));
  showClippedPart(widget, view);
  widget->setEnabled(view.enabled);
  // A block of text keeps its fixed-width font: set anew, its lines would be
  // laid out again only as they are scrolled to.
  if (view.kind != RenderedView::Kind::TextBlock) widget->setFont(qtFont(view.font));
  const QString label = qtString(view.accessibilityLabel);
  if (view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) {
    // A control that shows words is known by them, as voice control says
    // them: the model's label names it only when it starts with them
    // ("Install Claude Code hooks…" for "Install…"), else it describes it.
    QString words = qtString(view.text);
    if (words.endsWith(QChar(0x2026))) words.chop(1);
    const bool showsWords =
        std::any_of(words.begin(), words.end(), [](QChar c) { return c.isLetter(); });
    const bool named =
        !label.isEmpty() && (!showsWords || label.startsWith(words) || view.expanded);
    // Before the name, whose change makes the accessible interface.
    showDisclosure(widget, view.expanded);
    widget->setAccessibleName(named ? label : QString());
  } else if (!label.isEmpty()) {
    widget->setAccessibleName(label);
  }
  switch (view.kind) {
    case RenderedView::Kind::Button:
    case RenderedView::Kind::CheckBox:
    case RenderedView::Kind::TextField:
    case RenderedView::Kind::PopUpButton:
    case RenderedView::Kind::Table:
    case RenderedView::Kind::Drawn:
      // The focus chain's stops are the model's; a spin box's or date
      // editor's line takes the focus for it.
      if (widget != tabBar_)
        widget->setFocusPolicy(view.acceptsFocus ? Qt::StrongFocus : Qt::NoFocus);
      break;
    default:
      break;
  }
  switch (view.kind) {
    case RenderedView::Kind::Button: {
      auto* button = static_cast<QPushButton*>(widget);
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
      break;
    }
    case RenderedView::Kind::CheckBox: {
      auto* box = static_cast<QCheckBox*>(widget);
      box->setChecked(view.checked);
      break;
    }
    case RenderedView::Kind::TextField: {
      auto* editor = static_cast<QLineEdit*>(widget);
      if (editor->text() != qtString(view.text)) editor->setText(qtString(view.text));
      if (view.focused) {
        int start = qtPosition(view.text, view.selectionStart);
        int end = qtPosition(view.text, view.selectionStart + view.selectionLength);
        editor->setSelection(start, end - start);
      }
      break;
    }
    case RenderedView::Kind::Label: {
      auto* label = static_cast<QLabel*>(widget);
      label->setText(qtString(view.text));
      label->setWordWrap(view.maximumLines != 1);
      label->setTextInteractionFlags(view.selectable ? Qt::TextSelectableByMouse
                                                     : Qt::NoTextInteraction);
      colourLabel(label, view.textColor);
      break;
    }
    case RenderedView::Kind::TextBlock: {
      auto* block = static_cast<TextBlockEdit*>(widget);
      QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      fixed.setPointSizeF(qtFont(view.font).pointSizeF());
      if (block->font() == fixed && block->toPlainText() == qtString(view.text)) break;
      block->setFont(fixed);
      block->setPlainText(qtString(view.text));
      block->layOutEveryLine();
      break;
    }
    case RenderedView::Kind::Image: {
      auto* label = static_cast<QLabel*>(widget);
      int side = static_cast<int>(std::min(view.frame.width(), view.frame.height()));
      QIcon icon;
      if (view.themeIcon) {
        // An entry's "Icon" is a theme name or an absolute file; a missing one shows a generic app.
        icon = view.text.starts_with('/') ? QIcon(qtString(view.text))
                                          : QIcon::fromTheme(qtString(view.text));
        if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DesktopIcon);
      } else {
        icon = style()->standardIcon(symbolPixmap(view.text));
      }
      label->setPixmap(icon.pixmap(side, side));
      break;
    }
    case RenderedView::Kind::NumberField: {
      auto* box = static_cast<NumberBox*>(widget);
      box->showView(view);
      if (view.focused) {
        const int start = qtPosition(view.text, view.selectionStart);
        const int end = qtPosition(view.text, view.selectionStart + view.selectionLength);
        box->lineEdit()->setSelection(start, end - start);
      }
      break;
    }
    case RenderedView::Kind::PopUpButton: {
      auto* combo = static_cast<QComboBox*>(widget);
      QStringList items;
      for (const std::string& item : view.items) items.append(qtString(item));
      QStringList shown;
      for (int i = 0; i < combo->count(); ++i) shown.append(combo->itemText(i));
      if (shown != items) {
        combo->clear();
        combo->addItems(items);
      }
      combo->setCurrentIndex(view.selectedItem);
      break;
    }
    case RenderedView::Kind::DatePicker: {
      if (auto* time = qobject_cast<TimeOfDayEdit*>(widget)) {
        time->setTime(qtDateTime(view.date).time());
        break;
      }
      auto* editor = static_cast<QDateTimeEdit*>(widget);
      if (view.minDate) editor->setMinimumDateTime(qtDateTime(*view.minDate));
      editor->setDateTime(qtDateTime(view.date));
      break;
    }
    case RenderedView::Kind::Drawn: {
      if (widget == tabBar_) break;
      static_cast<DrawnViewWidget*>(widget)->setDrawing(view.drawing, view.flipped);
      static_cast<DrawnViewWidget*>(widget)->setAccessibleValue(qtString(view.accessibilityValue));
      break;
    }
    case RenderedView::Kind::Table:
      updateTable(static_cast<QTableWidget*>(widget), view);
      break;
    case RenderedView::Kind::ScrollBar: {
      auto* bar = static_cast<QScrollBar*>(widget);
      bar->setRange(0, static_cast<int>(std::lround(view.scrollMaximum)));
      bar->setPageStep(static_cast<int>(std::lround(view.scrollPage)));
      bar->setSingleStep(20);
      bar->setValue(static_cast<int>(std::lround(view.scrollOffset)));
      break;
    }
  }
}

void RenderedWindowWidget::updateTable(QTableWidget* table, const RenderedView& view) {
  std::size_t columns = 0;
  for (const auto& row : view.cells) columns = std::max(columns, row.size());
  table->setRowCount(static_cast<int>(view.cells.size()));
  table->setColumnCount(static_cast<int>(columns));
  QFont emphasized = table->font();
  emphasized.setWeight(QFont::DemiBold);
  for (std::size_t r = 0; r < view.cells.size(); ++r) {
    const bool bold = r < view.emphasizedRows.size() && view.emphasizedRows[r];
    for (std::size_t c = 0; c < columns; ++c) {
      const int row = static_cast<int>(r);
      const int column = static_cast<int>(c);
      QTableWidgetItem* item = table->item(row, column);
      if (!item) table->setItem(row, column, item = new QTableWidgetItem());
      item->setText(c < view.cells[r].size() ? qtString(view.cells[r][c]) : QString());
      item->setFont(bold ? emphasized : table->font());
    }
  }
  // The first column takes the width the others leave: every row as wide as the table.
  for (int column = 0; column < table->columnCount(); ++column) {
    table->horizontalHeader()->setSectionResizeMode(
        column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  table->verticalHeader()->setDefaultSectionSize(static_cast<int>(std::lround(view.rowHeight)));
  const QSignalBlocker quiet(table);
  // The current cell is where assistive technology says the focus is: only
  // while the table has it.
  table->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  if (view.selectedRow && *view.selectedRow < view.cells.size()) {
    const int row = static_cast<int>(*view.selectedRow);
    if (view.focused) table->setCurrentCell(row, 0);
    const QModelIndex first = table->model()->index(row, 0);
    table->selectionModel()->select(
        QItemSelection(first, table->model()->index(row, table->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    table->scrollToItem(table->item(row, 0));
  } else {
    table->clearSelection();
  }
}

void RenderedWindowWidget::colourLabel(QLabel* label, const Color& color) const {
  // From the window's palette, which the label's own colour would compound.
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, qtTextColor(color, palette()));
  label->setPalette(colors);
}

void RenderedWindowWidget::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The desktop's scheme or style changed (a theme change comes as the
  // latter): the labels' colours, read from the palette, and the style's
  // pictures follow it.
  if (event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange) return;
  for (auto& [id, child] : children_) {
    if (child.view.kind == RenderedView::Kind::Label) {
      colourLabel(static_cast<QLabel*>(child.widget), child.view.textColor);
    } else if (child.view.kind == RenderedView::Kind::Image) {
      update(child.widget, child.view);
    }
  }
}

void RenderedWindowWidget::chainFocus(const RenderedWindow& window) {
  std::vector<QWidget*> chain;
  const auto add = [&chain](QWidget* widget) {
    if ((widget->focusPolicy() & Qt::TabFocus) && std::ranges::find(chain, widget) == chain.end())
      chain.push_back(widget);
  };
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) continue;
    QWidget* widget = children_.at(view.id).widget;
    if (!buttonBox_ || widget->parentWidget() != buttonBox_) {
      add(widget);
      continue;
    }
    // The box lays its buttons out in the desktop's order, which is the reading order.
    for (int i = 0; buttonBox_->layout() && i < buttonBox_->layout()->count(); ++i)
      if (auto* button = qobject_cast<QAbstractButton*>(buttonBox_->layout()->itemAt(i)->widget()))
        add(button);
  }
  if (chain == focusChain_) return;
  focusChain_ = chain;
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void RenderedWindowWidget::showModelFocus(QWidget* focus, std::uint64_t focusView) {
  // Only where the model asks anew: otherwise the toolkit's focus stands.
  if (focusView == focusView_) return;
  focusView_ = focusView;
  if (!focus) {
    // The model let go of the focus: Tab starts again from the top.
    if (QWidget* current = focusWidget()) current->clearFocus();
    return;
  }
  // Focus the keyboard moved shows the style's focus indicator; a click's does not.
  if (lastInput_ == Input::Keyboard && !testAttribute(Qt::WA_KeyboardFocusChange)) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    focus->update();
  }
  if (!focus->hasFocus())
    focus->setFocus(lastInput_ == Input::Keyboard  ? Qt::TabFocusReason
                    : lastInput_ == Input::Pointer ? Qt::MouseFocusReason
                                                   : Qt::OtherFocusReason);
}

void RenderedWindowWidget::focusMoved(QWidget* widget, Qt::FocusReason reason) {
  // The renderer's own moves are the model's already.
  const std::uint64_t view = viewOfFocus(widget);
  const std::uint64_t stop = focusStop(widget);
  if (applying_ || view == 0 || stop == focusView_) return;
  focusView_ = stop;
  input_.focus(id_, view, reason != Qt::MouseFocusReason);
}

void RenderedWindowWidget::followFocusLater(Qt::FocusReason reason) {
  // A window that is not active moves its focus without telling.
  QMetaObject::invokeMethod(
      this,
      [this, reason] {
        if (QWidget* now = focusWidget()) focusMoved(now, reason);
      },
      Qt::QueuedConnection);
}

std::uint64_t RenderedWindowWidget::viewOfFocus(const QWidget* widget) const {
  // The tab bar is the keyboard's stop at the chosen page's tab.
  if (widget && widget == tabBar_) {
    for (std::uint64_t tab : tabViews_)
      if (auto it = children_.find(tab); it != children_.end() && it->second.view.checked)
        return tab;
    return 0;
  }
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
    if (const std::uint64_t view = viewOf(w)) return view;
  return 0;
}

std::uint64_t RenderedWindowWidget::focusStop(const QWidget* widget) const {
  const auto it = children_.find(viewOfFocus(widget));
  return it != children_.end() && it->second.view.acceptsFocus ? it->first : 0;
}

std::optional<bool> RenderedWindowWidget::dialogKey(QWidget* widget, QKeyEvent* key) {
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // With Ctrl or Alt the keys turn the panes, in the model.
      if (modifiers & ~Qt::ShiftModifier) return std::nullopt;
      lastInput_ = Input::Keyboard;
      // The control's own move (a date editor's next part), else the window's
      // chain; then the model hears, also from a window the desktop has not
      // made active, which moves its focus without telling.
      static_cast<QObject*>(widget)->event(key);
      if (QWidget* now = focusWidget())
        focusMoved(now, key->key() == Qt::Key_Tab && !modifiers ? Qt::TabFocusReason
                                                                : Qt::BacktabFocusReason);
      return true;
    case Qt::Key_Space:
      if (modifiers || !qobject_cast<QAbstractButton*>(widget)) return std::nullopt;
      lastInput_ = Input::Keyboard;
      return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (modifiers) return std::nullopt;
      lastInput_ = Input::Keyboard;
      // The button with the focus presses itself; elsewhere the dialog presses its default.
      if (qobject_cast<QPushButton*>(widget)) return false;
      const auto buttons = findChildren<QPushButton*>();
      if (std::ranges::none_of(buttons,
                               [](QPushButton* b) { return b->isDefault() && b->isVisible(); }))
        return std::nullopt;
      QDialog::keyPressEvent(key);
      return true;
    }
    case Qt::Key_Escape:
      if (modifiers) return std::nullopt;
      lastInput_ = Input::Keyboard;
      reject();
      return true;
    default:
      return std::nullopt;
  }
}

void RenderedWindowWidget::reject() {
  for (const auto& [id, child] : children_) {
    if (!child.view.isCancel || !child.widget->isVisible() || !child.widget->isEnabled()) continue;
    static_cast<QAbstractButton*>(child.widget)->click();
    return;
  }
  // Without one, Escape is the model's: a button's key, a control's, or closing the window.
  if (auto escape = modelKeyEvent(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")))
    input_.keyDown(id_, *escape);
}

void RenderedWindowWidget::setVisible(bool visible) {
  QDialog::setVisible(visible);
  if (!visible) return;
  // The dialog makes a button the default when it has none: only the model names one.
  for (auto* button : findChildren<QPushButton*>())
    if (button->isDefault() && !button->hasFocus() &&
        !button->property(kModelDefaultProperty).toBool())
      button->setDefault(false);
}

std::uint64_t RenderedWindowWidget::viewOf(const QWidget* widget) const {
  for (const auto& [id, child] : children_)
    if (child.widget == widget) return id;
  return 0;
}

Point RenderedWindowWidget::inWindow(QWidget* widget, QPointF position) const {
  QPointF p = widget == this ? position : widget->mapTo(this, position);
  return Point{p.x(), p.y()};
}

bool RenderedWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (event->type() == QEvent::FocusIn) {
    focusMoved(widget, static_cast<QFocusEvent*>(event)->reason());
    return false;
  }
  if (widget->property(kFocusOnlyProperty).toBool()) return false;
  // A scroll bar is the toolkit's own: its moves reach the model as offsets.
  // So are a button's and a check box's clicks, which reach it as presses.
  if (qobject_cast<QScrollBar*>(widget)) return false;
  // So are the page tabs' clicks, which reach it as the tab's press.
  if (widget == tabBar_ && event->type() >= QEvent::MouseButtonPress &&
      event->type() <= QEvent::MouseMove) {
    lastInput_ = Input::Pointer;
    return false;
  }
  if (takesPointer(widget)) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        lastInput_ = Input::Pointer;
        return false;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        return false;
      default:
        break;
    }
  }
  bool showsOwnPress = false;
  // A selectable label selects with the mouse and offers Copy itself.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    showsOwnPress = label->textInteractionFlags() != Qt::NoTextInteraction;
  }
  // A table's rows are the toolkit's: a click names the row under it, and
  // the wheel scrolls the list itself.
  if (QTableWidget* table = tableOfViewport(widget)) {
    if (event->type() == QEvent::Wheel) return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
      return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove;
    const QModelIndex index =
        table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (index.isValid()) {
      input_.chooseRow(id_, table->property(kViewProperty).toULongLong(),
                       static_cast<std::size_t>(index.row()));
    }
    return true;
  }
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Only files are offered to the models.
      auto* drag = static_cast<QDropEvent*>(event);
      const auto urls = drag->mimeData()->urls();
      if (widget == this && std::any_of(urls.begin(), urls.end(),
                                        [](const QUrl& url) { return url.isLocalFile(); })) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      if (widget != this) return false;
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> paths;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
      if (paths.empty()) return false;
      drop->acceptProposedAction();
      input_.dropFiles(id_, inWindow(this, drop->position()), std::move(paths));
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return !showsOwnPress;
      Point at = inWindow(widget, mouse->position());
      lastInput_ = Input::Pointer;
      if (event->type() == QEvent::MouseButtonRelease) {
        input_.mouseUp(id_, at);
      } else {
        input_.mouseDown(id_, at);
      }
      return !showsOwnPress;
    }
    case QEvent::MouseMove:
      return !showsOwnPress;
    case QEvent::Wheel: {
      // A spin box or combo box with the keyboard focus steps with the wheel.
      QWidget* control =
          dynamic_cast<NumberBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
      if ((dynamic_cast<NumberBox*>(control) || qobject_cast<QComboBox*>(control)) &&
          control->hasFocus())
        return false;
      auto* wheel = static_cast<QWheelEvent*>(event);
      // One notch (120) scrolls three lines of about 13 points.
      double delta = wheel->pixelDelta().isNull() ? -wheel->angleDelta().y() / 120.0 * 40
                                                  : -wheel->pixelDelta().y();
      input_.scrollWheel(id_, inWindow(widget, wheel->position()), delta);
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (auto toolkits = dialogKey(widget, key)) return *toolkits;
      if ((qobject_cast<QDateTimeEdit*>(widget) || qobject_cast<QComboBox*>(widget)) &&
          editorKeepsKey(key->key()))
        return false;
      if (dynamic_cast<NumberBox*>(widget) && spinBoxKeepsKey(key->key())) return false;
      if (auto model = modelKeyEvent(key->key(), key->modifiers(), key->text())) {
        lastInput_ = Input::Keyboard;
        input_.keyDown(id_, *model);
      }
      return true;
    }
    case QEvent::Move:
    case QEvent::Resize:
      if (widget == this) frameMayHaveChanged();
      return false;
    case QEvent::Close:
      if (widget != this) return false;
      event->ignore();
      input_.closeButton(id_);
      return true;
    default:
      return false;
  }
}

}  // namespace vigilix::platform
