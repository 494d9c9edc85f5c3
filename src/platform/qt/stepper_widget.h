#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace vigilix::platform {

// The model's stepper: two arrows, the upper half steps up. Assistive
// technology reads it as a spin button with the number it steps as its
// value, and steps it with the increase and decrease actions.
class StepperWidget : public QWidget {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit StepperWidget(QWidget* parent) : QWidget(parent) {}

  void setValueText(const QString& value) { value_ = value; }
  const QString& valueText() const { return value_; }
  // What stepping does: up or down.
  void setStep(std::function<void(bool up)> step) { step_ = std::move(step); }
  void step(bool up) const {
    if (step_) step_(up);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString value_;
  std::function<void(bool)> step_;
};

}  // namespace vigilix::platform
