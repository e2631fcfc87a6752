#pragma once
// The text buttons of the dialogs' tool bars.

#include <QString>

class QToolBar;
class QToolButton;

namespace orvex {

// Adds a text button with its object name and hint to a tool bar.
QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text,
                           const QString& hint);
// Shows or hides a button of a tool bar (the bar decides through the button's action).
void setToolButtonVisible(QToolButton* button, bool visible);

}  // namespace orvex
