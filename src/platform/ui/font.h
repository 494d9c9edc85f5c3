#pragma once

#include <string>

#include "platform/ui/geometry.h"

namespace vigilix::platform {

// What a text is, not how large it is: the renderer sets each role in the
// desktop's own font, so that windows follow the size a person chose. The
// model's metrics are fixed (every character advances 0.55 of the role's
// nominal size; a line is 1.25 of it), so that layout is deterministic in
// tests.
class Font {
 public:
  enum class Role {
    Body,      // running text and the controls' titles
    Callout,   // a note beside a control, a little smaller than body text
    Caption,   // secondary text: footers, captions, small controls
    Headline,  // a heading in a list or a section, at body size
    Title,     // a window's or sheet's title
    Menu,      // a menu item's title
  };
  enum class Weight { Regular, Medium, Semibold, Bold };
  enum class Spacing {
    Proportional,
    MonospacedDigits,  // digits of one width, so that numbers line up
    Monospaced,        // every character of one width, for commands and files
  };

  static Font body(Weight weight = Weight::Regular) { return Font(Role::Body, weight); }
  static Font callout(Weight weight = Weight::Regular) { return Font(Role::Callout, weight); }
  static Font caption(Weight weight = Weight::Regular) { return Font(Role::Caption, weight); }
  static Font headline() { return Font(Role::Headline, Weight::Semibold); }
  static Font title(Weight weight = Weight::Semibold) { return Font(Role::Title, weight); }
  static Font menu(Weight weight = Weight::Regular) { return Font(Role::Menu, weight); }

  Font withMonospacedDigits() const { return withSpacing(Spacing::MonospacedDigits); }
  Font monospaced() const { return withSpacing(Spacing::Monospaced); }

  Role role() const { return role_; }
  Weight weight() const { return weight_; }
  Spacing spacing() const { return spacing_; }
  // The role's size in points at the usual desktop font, on which the
  // model's metrics rest; a renderer keeps the roles in this proportion.
  // Inline: the renderer's module does not link the models.
  constexpr double nominalSize() const {
    switch (role_) {
      case Role::Body:
      case Role::Headline:
        return 13;
      case Role::Callout:
        return 12;
      case Role::Caption:
        return 11;
      case Role::Title:
        return 17;
      case Role::Menu:
        return 14;
    }
    return 13;
  }
  double lineHeight() const { return nominalSize() * 1.25; }
  // The size of `text` set on one line.
  Size sizeOfText(const std::string& text) const;

  bool operator==(const Font&) const = default;

 private:
  Font(Role role, Weight weight) : role_(role), weight_(weight) {}
  Font withSpacing(Spacing spacing) const {
    Font font = *this;
    font.spacing_ = spacing;
    return font;
  }
  Role role_;
  Weight weight_;
  Spacing spacing_ = Spacing::Proportional;
};

}  // namespace vigilix::platform
