#pragma once
// The text buttons of the dialogs' tool bars.

#include <QString>

class QToolBar;
class QToolButton;

namespace orvex {

// Adds a text button with its object name and hint to a tool bar.
QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text,
                           const QString& hint);

}  // namespace orvex
