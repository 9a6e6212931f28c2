#pragma once

// Controls that hold a secret (a password field, the editor of a password column): assistive
// technology learns that they do, and never gets their text.

class QWidget;

namespace pm::detail {

// From now on the widget tells assistive technology that it is a password field, with no
// value and no readable text, whether or not it shows its text on the screen.
void MarkSecret(QWidget* widget);

// What assistive technology reads for a cell of a secret column, in place of its text.
const char* SecretCellText();

} // namespace pm::detail
