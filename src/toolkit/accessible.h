#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

namespace tavelin {

// Makes the toolkit's own controls readable by assistive technology (screen readers through
// the platform's accessibility bus): the text label as static text with its caption, the
// picture box as a graphic, the GIF view as an animation, and the field note as a notification.
// Safe to call more than once; the windows call it before they make their controls.
void InstallAccessibleInterfaces();

// A screen reader hears a text field as the Tab key brings the focus to it. Qt's field selects
// its text then and tells of its caret before it tells of the focus; a screen reader takes the
// caret's news for a move inside a field it is already on, and says nothing of the field. The
// field selects its text after the focus has been told instead.
void FocusHeardBeforeCaret(QLineEdit *field);

// The choice of a drop-down list spoken as a screen reader meets the list and as the choice
// changes: the choice (or `none` while there is none) is the list's description, and a new
// choice made while the list has the focus is presented as the entry with the focus.
void ChoiceHeard(QComboBox *box, const QString &none);

// A caption as it reads: "&x" is x, "&&" one ampersand.
QString WithoutMnemonics(const QString &caption);

} // namespace tavelin
