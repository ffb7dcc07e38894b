// Opening a document or address with the desktop's handler.
#pragma once

#include "Classes.h"

class QWidget;

// Hands File to the desktop's handler for its scheme and returns without
// waiting for it; a failure goes unreported. Only the verb "Open" is known.
void ShellExecute(QWidget* Parent, const String& Operation, const String& File);
